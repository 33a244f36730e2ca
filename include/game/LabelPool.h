#ifndef GAME_LABELPOOL_H
#define GAME_LABELPOOL_H

#include <gr/Image.h>
#include <lang/Object.h>
#include <lang/Ptr.h>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace game
{

/**
 * The process-wide cache of rendered text labels, bounded by the image
 * memory they take. Labels leave in the order they came in: drawing a
 * cached label does not keep it longer, so the budget check stays a
 * simple walk from the oldest end. Main thread only.
 */
class LabelPool
{
public:
	/** Bytes of label images the pool keeps before it evicts. */
	static constexpr int64_t BUDGET_BYTES = 5242880;

	/**
	 * The cache key: a hash of font name, text, size, colour and style.
	 * Two labels whose hashes collide share one entry.
	 */
	struct Text
	{
		uint32_t hash = 0;

		Text() {}
		/** text is the UTF-8 of exactly what the label shows. */
		Text(const std::string& fontName, int size, int colour, const std::string& text, int style);

		bool operator<(const Text& other) const { return hash < other.hash; }
		bool operator==(const Text& other) const { return hash == other.hash; }
	};

	/** A rendered text: an image drawn whole, its top-left at the position less the offset. */
	class Label : public lang::Object
	{
	public:
		/**
		 * image must not be null; the label takes its size. Its image goes
		 * offsetX pixels left of and offsetY pixels above where it is drawn.
		 */
		explicit Label(gr::Image* image, int offsetX = 0, int offsetY = 0);

		gr::Image* image() const { return m_image; }
		int width() const { return m_width; }
		int height() const { return m_height; }
		int offsetX() const { return m_offsetX; }
		int offsetY() const { return m_offsetY; }
		/** Image memory of the label's size in its image's format. */
		int64_t bytes() const;

	private:
		lang::Ptr<gr::Image> m_image;
		int m_width;
		int m_height;
		int m_offsetX;
		int m_offsetY;
	};

	/** The one pool of the process. */
	static LabelPool& get();

	LabelPool();
	~LabelPool();

	/**
	 * Stores the label under its key, first evicting the oldest labels
	 * until it fits the budget or the pool is empty: a label larger than
	 * the budget is then held alone. A label already under the key is
	 * replaced.
	 */
	void addLabel(const std::string& fontName, int size, int colour, const std::string& text, int style,
		Label* label);
	/** The cached label under the key, or null; does not change its age. */
	Label* getLabel(const Text& key) const;
	/** Drops every label. */
	void clear();

	int64_t usedBytes() const { return m_usedBytes; }
	size_t labelCount() const { return m_labels.size(); }

private:
	int64_t m_usedBytes = 0;
	std::map<Text, lang::Ptr<Label>> m_labels;
	// Keys newest first; eviction takes from the back.
	std::deque<Text> m_queue;

	void remove(const Text& key);

	LabelPool(const LabelPool&) = delete;
	LabelPool& operator=(const LabelPool&) = delete;
};

} // game

#endif
