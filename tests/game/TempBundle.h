#ifndef TESTS_GAME_TEMPBUNDLE_H
#define TESTS_GAME_TEMPBUNDLE_H

#include "support/TempBundle.h"

namespace gametest
{
using testsupport::TempBundle;
} // gametest

#endif
