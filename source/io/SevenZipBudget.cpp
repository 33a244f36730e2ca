#include "SevenZipBudget.h"
#include <cstdlib>
#include <cstddef>
#include <cstdint>

namespace io
{

namespace
{

// Each block starts with its size, so that a free knows what to give back;
// the header keeps the block as aligned as malloc's own.
const size_t HEADER = alignof(std::max_align_t);

} // namespace

SevenZipBudget::SevenZipBudget(size_t limit) :
	m_limit(limit),
	m_held(0),
	m_peak(0),
	m_failure(NO_FAILURE),
	m_failedSize(0)
{
	m_main.vt.Alloc = &SevenZipBudget::allocate;
	m_main.vt.Free = &SevenZipBudget::release;
	m_main.budget = this;
	m_temp = m_main;
}

bool SevenZipBudget::hold(size_t bytes)
{
	if (bytes > m_limit - m_held)
		return false;
	m_held += bytes;
	if (m_held > m_peak)
		m_peak = m_held;
	return true;
}

void SevenZipBudget::drop(size_t bytes)
{
	m_held -= bytes < m_held ? bytes : m_held;
}

uint64_t SevenZipBudget::cost(uint64_t bytes)
{
	return bytes > UINT64_MAX - HEADER ? UINT64_MAX : bytes + HEADER;
}

void SevenZipBudget::forgetFailure()
{
	m_failure = NO_FAILURE;
	m_failedSize = 0;
}

void* SevenZipBudget::allocate(ISzAllocPtr allocator, size_t size)
{
	// Even nothing gets a block of its own (as malloc(0) may): the decoder
	// takes a null one plus its size of 0 as the end of a buffer, and that
	// sum is undefined behaviour on a null pointer.
	SevenZipBudget* budget = reinterpret_cast<const Allocator*>(allocator)->budget;
	if (size > budget->m_limit || !budget->hold(size + HEADER))
	{
		budget->m_failure = OVER_BUDGET;
		budget->m_failedSize = size;
		return nullptr;
	}
	unsigned char* block = static_cast<unsigned char*>(std::malloc(size + HEADER));
	if (!block)
	{
		budget->drop(size + HEADER);
		budget->m_failure = MACHINE_OUT_OF_MEMORY;
		budget->m_failedSize = size;
		return nullptr;
	}
	*reinterpret_cast<size_t*>(block) = size + HEADER;
	return block + HEADER;
}

void SevenZipBudget::release(ISzAllocPtr allocator, void* address)
{
	if (!address)
		return;
	SevenZipBudget* budget = reinterpret_cast<const Allocator*>(allocator)->budget;
	unsigned char* block = static_cast<unsigned char*>(address) - HEADER;
	budget->drop(*reinterpret_cast<size_t*>(block));
	std::free(block);
}

} // io
