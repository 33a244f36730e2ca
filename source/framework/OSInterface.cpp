/*
 * Gives the abstract OS interface its out-of-line virtual destructor.
 */
#include <framework/OSInterface.h>

namespace framework
{

OSInterface::~OSInterface()
{
}

} // framework
