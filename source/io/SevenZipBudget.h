#ifndef IO_SEVENZIPBUDGET_H
#define IO_SEVENZIPBUDGET_H

#include <7zTypes.h>
#include <cstddef>
#include <cstdint>

namespace io
{

/**
 * The memory one 7z archive may hold, and the decoder's two allocators
 * (main and temporary) drawing on it. The decoder reserves memory by what
 * the archive declares (counts of files and folders, a header's or a
 * block's unpacked size, a PPMd model) before it reads what is declared:
 * with a fixed budget such a declaration costs a refusal, never the memory.
 *
 * What the reader keeps beside the decoder's own memory (the entry names,
 * say) is counted with hold() and let go with drop().
 */
class SevenZipBudget
{
public:
	explicit SevenZipBudget(size_t limit);

	ISzAllocPtr main() const { return &m_main.vt; }
	ISzAllocPtr temp() const { return &m_temp.vt; }

	/** Counts bytes held elsewhere; false, counting nothing, when they do not fit. */
	bool hold(size_t bytes);
	void drop(size_t bytes);
	/** Whether bytes more would fit now. */
	bool fits(uint64_t bytes) const { return bytes <= m_limit - m_held; }

	/** The most ever held at once. */
	size_t peak() const { return m_peak; }

	/** What an allocation of bytes by the decoder takes of the budget. */
	static uint64_t cost(uint64_t bytes);

	/** Why an allocation of the decoder last failed. */
	enum Failure
	{
		NO_FAILURE,
		// It did not fit the budget.
		OVER_BUDGET,
		// It fitted, and malloc failed: the machine's memory, not the budget.
		MACHINE_OUT_OF_MEMORY
	};
	/** The last failure since forgetFailure(), and the size asked for. */
	Failure failure() const { return m_failure; }
	size_t failedSize() const { return m_failedSize; }
	void forgetFailure();

private:
	struct Allocator
	{
		ISzAlloc vt;
		SevenZipBudget* budget;
	};

	const size_t m_limit;
	size_t m_held;
	size_t m_peak;
	Failure m_failure;
	size_t m_failedSize;
	Allocator m_main;
	Allocator m_temp;

	static void* allocate(ISzAllocPtr allocator, size_t size);
	static void release(ISzAllocPtr allocator, void* address);

	SevenZipBudget(const SevenZipBudget&) = delete;
	SevenZipBudget& operator=(const SevenZipBudget&) = delete;
};

} // io

#endif
