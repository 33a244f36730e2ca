#ifndef PF_ALERTVIEWDELEGATE_H
#define PF_ALERTVIEWDELEGATE_H

namespace pf
{

/** Remembers which button closed an alert (see AlertView). */
class AlertViewDelegate
{
public:
	AlertViewDelegate() : m_buttonIndex(0), m_isDone(false) {}

	/** The alert was closed with this button (0 is the cancel button). */
	void clickedButtonAtIndex(int index)
	{
		m_buttonIndex = index;
		m_isDone = true;
	}

	int getResult() const { return m_buttonIndex; }
	bool isDone() const { return m_isDone; }

private:
	int m_buttonIndex;
	bool m_isDone;
};

} // pf

#endif
