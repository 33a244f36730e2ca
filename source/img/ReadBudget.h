#ifndef IMG_READBUDGET_H
#define IMG_READBUDGET_H

#include <atomic>
#include <string>

namespace img
{

/**
 * What one read of a file may still spend: CPU time of the reading thread
 * and a flag that another thread sets to call the read off. The decoders
 * ask from their callbacks, between rows and between reads, and leave
 * through the library's error path.
 */
class ReadBudget
{
public:
	/** Starts counting now; maxSeconds 0 and no flag: no bound. */
	void start(double maxSeconds, const std::atomic<bool>* cancel);

	/** Whether the read must stop now. */
	bool exceeded() const;

	/** Why exceeded() held, for the failure's message. */
	std::string reason() const;

private:
	double m_start = 0;
	double m_maxSeconds = 0;
	const std::atomic<bool>* m_cancel = nullptr;

	static double threadSeconds();
};

} // img

#endif
