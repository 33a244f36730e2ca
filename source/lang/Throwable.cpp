/*
 * Keeps an exception's message formatted once at construction, so what() returns a pointer valid
 * for the object's life, and logs each creation as a warning.
 */
#include <lang/Throwable.h>
#include <lang/log.h>

namespace lang
{

Throwable::Throwable()
{
}

Throwable::Throwable(const Format& msg) : m_msg(msg), m_text(msg.format())
{
	log::log("Throwable", __FILE__, "Throwable", 25, log::WARNING, "Created Throwable( \"%s\" )",
		m_text.c_str());
}

Throwable::~Throwable()
{
}

const char* Throwable::what() const noexcept
{
	return m_text.c_str();
}

void Throwable::showExceptionDialog()
{
}

} // lang
