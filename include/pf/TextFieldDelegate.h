#ifndef PF_TEXTFIELDDELEGATE_H
#define PF_TEXTFIELDDELEGATE_H

#include <cstddef>
#include <string>

namespace pf
{

class TextInputObserver;

/**
 * The rules of a one-line text field: before each edit the field asks
 * shouldChangeCharacters, and the text listener may refuse what is typed.
 * Deleting is never refused.
 */
class TextFieldDelegate
{
public:
	/** The edited field and its text; not owned. */
	class TextField
	{
	public:
		/** UTF-8. */
		virtual std::string text() const = 0;
		virtual void setText(const std::string& text) = 0;

	protected:
		~TextField() {}
	};

	TextFieldDelegate() : m_textView(nullptr), m_observer(nullptr) {}

	/** The text listener; null for none. */
	void setObserver(TextInputObserver* observer) { m_observer = observer; }
	void setTextField(TextField* field) { m_textView = field; }

	/** Sets the field's text (UTF-8; null is empty). Nothing without a field. */
	void setString(const char* text);
	/** The field's text as UTF-8; empty without a field. */
	std::string getString() const;

	/**
	 * The field is about to replace `length` UTF-16 code units at
	 * `location` of its text (clamped to the text) with `replacement`
	 * (UTF-8). When something is typed and a text listener is set, the
	 * listener is asked with the whole new text and the last UTF-16 code
	 * unit typed; a refusal answers false. Otherwise the listener, when set,
	 * hears the new text, and the answer is true.
	 */
	bool shouldChangeCharacters(size_t location, size_t length, const std::string& replacement);

	/** The text (UTF-8) with `length` UTF-16 code units at `location` replaced, the range clamped to the text. */
	static std::string replaced(const std::string& text, size_t location, size_t length,
		const std::string& replacement);

private:
	TextField* m_textView;
	TextInputObserver* m_observer;
};

} // pf

#endif
