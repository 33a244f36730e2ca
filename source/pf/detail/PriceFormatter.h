#ifndef PF_DETAIL_PRICEFORMATTER_H
#define PF_DETAIL_PRICEFORMATTER_H

#include <string>

namespace pf
{

/**
 * Prices as localised currency text: "$0.99" for USD in en_US, "0,99 €"
 * for EUR in de_DE, "¥120" for JPY. The locale decides the separators and
 * where the symbol goes, the currency its symbol and its number of
 * decimals. A currency without a symbol of ours shows its ISO code.
 */
class PriceFormatter
{
public:
	static std::string format(double price, const std::string& currency, const std::string& locale);
};

} // pf

#endif
