/*
 * Process-wide cache of rendered text labels with a byte budget. Labels are keyed by a hash of
 * font, text, size, colour and style. m_queue holds each key once, newest at the front. Adding a
 * label evicts from the back until the new label fits or the queue is empty, so a label larger
 * than the budget is still kept, alone. remove and clear keep the map, the queue and m_usedBytes
 * in step.
 */
#include <game/LabelPool.h>

#include <algorithm>

namespace game
{

namespace
{

uint32_t mix(uint32_t h, uint32_t value)
{
	return h * 33u + value;
}

} // namespace

LabelPool::Text::Text(const std::string& fontName, int size, int colour, const std::string& text, int style)
{
	// Starts from 5381 and folds in each byte as h*33 + b, wrapping modulo 2^32; the ints are
	// folded in as their unsigned bit patterns.
	uint32_t h = 5381u;
	for (unsigned char b : fontName)
		h = mix(h, b);
	for (unsigned char b : text)
		h = mix(h, b);
	h = mix(h, uint32_t(size));
	h = mix(h, uint32_t(colour));
	h = mix(h, uint32_t(style));
	hash = h;
}

LabelPool::Label::Label(gr::Image* image, int offsetX, int offsetY) :
	m_image(image), m_width(image->width()), m_height(image->height()), m_offsetX(offsetX), m_offsetY(offsetY)
{
}

int64_t LabelPool::Label::bytes() const
{
	// The size is taken from the image's pixel format for the stored width and height.
	return int64_t(m_image->format().getMemoryUsage(m_width, m_height));
}

LabelPool& LabelPool::get()
{
	// A function-local static, built on the first call and shared by every later caller.
	static LabelPool pool;
	return pool;
}

LabelPool::LabelPool()
{
}

LabelPool::~LabelPool()
{
}

void LabelPool::addLabel(const std::string& fontName, int size, int colour, const std::string& text, int style,
	Label* label)
{
	const Text key(fontName, size, colour, text, style);
	// Keeps the byte count and the queue true to the map if a key comes twice.
	remove(key);

	const int64_t bytes = label->bytes();
	while (m_usedBytes + bytes > BUDGET_BYTES && !m_queue.empty())
	{
		// The back of the queue holds the least recently added key.
		const Text oldest = m_queue.back();
		m_queue.pop_back();
		auto it = m_labels.find(oldest);
		m_usedBytes -= it->second->bytes();
		m_labels.erase(it);
	}

	m_labels[key] = label;
	m_queue.push_front(key);
	m_usedBytes += bytes;
}

LabelPool::Label* LabelPool::getLabel(const Text& key) const
{
	auto it = m_labels.find(key);
	return it == m_labels.end() ? nullptr : it->second.ptr();
}

void LabelPool::clear()
{
	m_labels.clear();
	m_queue.clear();
	m_usedBytes = 0;
}

void LabelPool::remove(const Text& key)
{
	auto it = m_labels.find(key);
	if (it == m_labels.end())
		return;
	m_usedBytes -= it->second->bytes();
	m_labels.erase(it);
	// Each key appears in the queue once, so erasing the first match leaves none behind.
	m_queue.erase(std::find(m_queue.begin(), m_queue.end(), key));
}

} // game
