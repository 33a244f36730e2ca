// Input scripts (--script FILE) from the fuzzer's bytes: parsed as text and
// loaded from a file, which must agree, event for event or with the same
// complaint. Events come out by refresh, each with values in range.
#include "ScratchFiles.h"
#include "framework/linux/FrameScript_linux.h"
#include <lang/Exception.h>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

using framework::FrameScript;

namespace
{

std::string outcome(const std::function<FrameScript()>& make, FrameScript& script)
{
	try
	{
		script = make();
		return "parsed";
	}
	catch (const lang::Exception& e)
	{
		return e.what();
	}
}

bool sameEvent(const FrameScript::Event& a, const FrameScript::Event& b)
{
	return a.refresh == b.refresh && a.command == b.command && a.finger == b.finger && a.key == b.key &&
		a.wheel == b.wheel && a.orientation == b.orientation && a.text == b.text &&
		(a.x == b.x || (a.x != a.x && b.x != b.x)) && (a.y == b.y || (a.y != a.y && b.y != b.y));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static const std::string file = fuzzsupport::scratchFolder("/tmp/quarry-fuzz-script-XXXXXX") + "/script.txt";
	const std::string text(reinterpret_cast<const char*>(data), size);
	// Longer lines are refused by the loader only.
	if (text.size() > FrameScript::MAX_LINE_LENGTH)
		return 0;
	fuzzsupport::writeFile(file, text);

	FrameScript parsed;
	FrameScript loaded;
	const std::string fromText = outcome([&] { return FrameScript::parse(text); }, parsed);
	const std::string fromFile = outcome([&] { return FrameScript::load(file); }, loaded);
	if (fromText != fromFile)
		std::abort();
	if (fromText != "parsed")
		return 0;

	const std::vector<FrameScript::Event>& events = parsed.events();
	if (events.size() != loaded.events().size())
		std::abort();
	for (size_t i = 0; i < events.size(); ++i)
	{
		const FrameScript::Event& e = events[i];
		if (!sameEvent(e, loaded.events()[i]) || e.refresh < 1 || (i > 0 && e.refresh < events[i - 1].refresh) ||
			e.finger < 0 || !std::isfinite(e.x) || !std::isfinite(e.y) || e.orientation < 0 || e.orientation > 4 ||
			e.wheel < -1000 || e.wheel > 1000)
			std::abort();
	}
	// Handed out once each, in order.
	size_t taken = 0;
	for (size_t i = 0; i < events.size(); ++i)
		taken += parsed.take(events[i].refresh).size();
	if (taken != events.size() || !parsed.done())
		std::abort();
	return 0;
}
