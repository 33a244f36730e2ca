/*
 * Applies an edit to the held text only after the delegate, when one is set, has accepted it; a
 * refused edit leaves the text unchanged.
 */
#include "PlainTextField.h"

#include <lang/String.h>

namespace pf
{

bool PlainTextField::edit(size_t location, size_t length, const std::string& replacement)
{
	if (m_delegate != nullptr && !m_delegate->shouldChangeCharacters(location, length, replacement))
		return false;
	m_text = TextFieldDelegate::replaced(m_text, location, length, replacement);
	return true;
}

} // pf
