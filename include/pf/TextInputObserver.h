#ifndef PF_TEXTINPUTOBSERVER_H
#define PF_TEXTINPUTOBSERVER_H

#include <cstdint>
#include <string>

namespace pf
{

/** Hears the edits of a text field and may refuse what is typed (see TextFieldDelegate). */
class TextInputObserver
{
public:
	/**
	 * Typing would make the field's text newText (UTF-8); lastCharacter is
	 * the last UTF-16 code unit typed. False keeps the old text.
	 */
	virtual bool textInputShouldChange(const std::string& newText, uint16_t lastCharacter) = 0;

	/** The field's text becomes newText (UTF-8). */
	virtual void textInputChanged(const std::string& newText) = 0;

protected:
	// Owned by whoever sets it, never deleted through this type.
	~TextInputObserver() {}
};

} // pf

#endif
