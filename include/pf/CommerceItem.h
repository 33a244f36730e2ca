#ifndef PF_COMMERCEITEM_H
#define PF_COMMERCEITEM_H

#include <lang/Object.h>
#include <cstdint>
#include <string>
#include <vector>

namespace pf
{

/**
 * One product of the store as the last listing described it, with what the
 * last completed or restored transaction of it brought. The game core reads
 * the fields directly and may overwrite the description.
 */
class CommerceItem : public lang::Object
{
public:
	/** The listing gives every item the type 1. */
	typedef int ItemType;

	CommerceItem(const std::string& id, ItemType type, const std::string& title,
		const std::string& description, const std::string& price);

	std::string m_id;
	ItemType m_type;
	/** Quantity of the last completed or restored transaction of this product. */
	int m_quantity;
	std::string m_title;
	std::string m_description;
	/** Localised currency text. */
	std::string m_price;
	std::vector<uint8_t> m_receipt;
};

} // pf

#endif
