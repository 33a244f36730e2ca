/*
 * Keeps a process-wide registry of listeners and hands every logged message to each of them as an
 * Event. The first addListener creates the registry, and the removeListener that empties it
 * deletes it. While no registry exists, log and logInternal return without formatting anything.
 * Otherwise fill formats the text into one shared buffer under the registry's mutex, and deliver
 * builds the Event and calls each listener.
 */
#include <lang/log.h>
#include <lang/Mutex.h>
#include <lang/System.h>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <set>
#include <vector>

namespace lang
{
namespace log
{

namespace
{

// Messages are cut at this size; a format that keeps failing (an encoding
// error never succeeds however large the buffer) stops growing here too.
const size_t MAX_BUFFER = size_t(1) << 24;

// Exists only while at least one listener is registered.
struct Registry
{
	// A set, so a listener added twice is registered and called once.
	std::set<Listener*> listeners;
	std::vector<char> buffer = std::vector<char>(512, 0); // shared, grows, never shrinks
	Mutex mutex;                                          // guards buffer
};

// Null means no listeners. The acquire loads pair with the release store in addListener, so a new
// Registry's contents are visible once its pointer is.
std::atomic<Registry*> s_registry(nullptr);

// Returns empty for a null format, and also when vsnprintf keeps failing until the buffer reaches
// MAX_BUFFER.
std::string fill(Registry& reg, const char* format, va_list args)
{
	if (!format)
		return std::string();

	reg.mutex.lock();
	std::string message;
	for (;;)
	{
		// Each attempt consumes its own copy: a va_list cannot be reused
		// once vsnprintf has walked it.
		va_list attempt;
		va_copy(attempt, args);
		const int len = std::vsnprintf(reg.buffer.data(), reg.buffer.size(), format, attempt);
		va_end(attempt);

		const size_t size = reg.buffer.size();
		if (len < 0)
		{
			if (size >= MAX_BUFFER)
				break;
			// An encoding error reports no needed size, so the buffer can only be doubled and
			// tried again.
			reg.buffer.resize(size * 2, 0);
		}
		else if (static_cast<size_t>(len) >= size)
		{
			if (size >= MAX_BUFFER)
			{
				// At the cap, vsnprintf has written size-1 characters and a NUL, so the message is
				// that truncated text.
				message.assign(reg.buffer.data(), size - 1);
				break;
			}
			// Example: a 700-character message in the 512-byte buffer returns 700, so the buffer
			// grows to 701 and the next attempt fits.
			size_t grown = static_cast<size_t>(len) + 1;
			reg.buffer.resize(grown < MAX_BUFFER ? grown : MAX_BUFFER, 0);
		}
		else
		{
			message.assign(reg.buffer.data(), static_cast<size_t>(len));
			break;
		}
	}
	reg.mutex.unlock();
	return message;
}

void deliver(Registry& reg, const std::string& tag, const char* file, const char* function,
	int line, int priority, int64_t time, std::string message)
{
	Event event;
	event.time = time;
	event.file = file;
	event.function = function;
	event.line = line;
	event.priority = priority;
	event.message = std::move(message);
	event.tag = tag;
	for (Listener* listener : reg.listeners)
		listener->onLogEvent(event);
}

} // namespace

void log(const std::string& tag, const char* file, const char* function, int line, int priority,
	const char* format, ...)
{
	Registry* reg = s_registry.load(std::memory_order_acquire);
	if (!reg)
		return;

	// Milliseconds: if the clock reads t seconds and currentTimeMillis ends in 250, the stamp is
	// t*1000+250.
	const int64_t time = static_cast<int64_t>(std::time(nullptr)) * 1000 +
		System::currentTimeMillis() % 1000;

	va_list args;
	va_start(args, format);
	std::string message = fill(*reg, format, args);
	va_end(args);

	deliver(*reg, tag, file, function, line, priority, time, std::move(message));
}

// Formats from a caller's va_list. The stamp is whole seconds from std::time, and one trailing
// newline is removed.
void logInternal(const std::string& tag, const char* file, const char* function, int line,
	int priority, const char* format, va_list args)
{
	Registry* reg = s_registry.load(std::memory_order_acquire);
	if (!reg)
		return;

	const int64_t time = static_cast<int64_t>(std::time(nullptr));
	std::string message = fill(*reg, format, args);
	if (!message.empty() && message.back() == '\n')
		message.pop_back();

	deliver(*reg, tag, file, function, line, priority, time, std::move(message));
}

// Not guarded by the mutex, which covers only the buffer.
void addListener(Listener* listener)
{
	Registry* reg = s_registry.load(std::memory_order_acquire);
	if (!reg)
	{
		reg = new Registry;
		s_registry.store(reg, std::memory_order_release);
	}
	reg->listeners.insert(listener);
}

void removeListener(Listener* listener)
{
	Registry* reg = s_registry.load(std::memory_order_acquire);
	if (!reg)
		return;
	reg->listeners.erase(listener);
	if (reg->listeners.empty())
	{
		// The pointer is cleared before the delete, so a later load sees null rather than the
		// freed Registry.
		s_registry.store(nullptr, std::memory_order_release);
		delete reg;
	}
}

const char* priorityToString(int priority)
{
	switch (priority)
	{
	case AUDIT: return "AUDIT";
	case ERROR: return "ERROR";
	case WARNING: return "WARNING";
	case INFO: return "INFO";
	case DEBUG: return "DEBUG";
	case VERBOSE: return "VERBOSE";
	// Any value outside the six named priorities.
	default: return "UNKNOWN";
	}
}

} // log
} // lang
