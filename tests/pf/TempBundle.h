#ifndef TESTS_PF_TEMPBUNDLE_H
#define TESTS_PF_TEMPBUNDLE_H

#include "support/TempBundle.h"

namespace pftest
{
using testsupport::TempBundle;
} // pftest

#endif
