/*
 * Builds a commerce item from its id, type and display texts, with quantity starting at zero.
 */
#include <pf/CommerceItem.h>

namespace pf
{

CommerceItem::CommerceItem(const std::string& id, ItemType type, const std::string& title,
	const std::string& description, const std::string& price) :
	m_id(id),
	m_type(type),
	m_quantity(0),
	m_title(title),
	m_description(description),
	m_price(price)
{
}

} // pf
