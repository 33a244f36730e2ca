/*
 * Formats a price as text. The locale picks the separators and the symbol's side: "pt_BR" has its
 * own convention, other locales go by the language before '_' or '-', and unknown languages use
 * English. The currency table gives the symbol and decimals, and an unlisted code shows itself
 * with 2 decimals. The price is rounded to minor units, the whole part is grouped by thousands,
 * and the fraction is zero-padded.
 */
#include "PriceFormatter.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace pf
{

namespace
{

struct Currency
{
	const char* code;
	const char* symbol;
	// The number of digits after the decimal separator.
	int decimals;
};

const Currency CURRENCIES[] = {
	{"USD", "$", 2}, {"CAD", "$", 2}, {"AUD", "$", 2}, {"NZD", "$", 2}, {"MXN", "$", 2},
	{"EUR", "\xE2\x82\xAC", 2}, {"GBP", "\xC2\xA3", 2}, {"JPY", "\xC2\xA5", 0}, {"CNY", "\xC2\xA5", 2},
	{"KRW", "\xE2\x82\xA9", 0}, {"INR", "\xE2\x82\xB9", 2}, {"RUB", "\xE2\x82\xBD", 2}, {"BRL", "R$", 2},
	{"CHF", "CHF", 2},
};

struct Convention
{
	const char* language;
	const char* group;
	const char* decimal;
	bool symbolFirst;
	/** Between the symbol and the number. */
	const char* gap;
};

const char* const NBSP = "\xC2\xA0";

// Languages not listed write like English: "$1,234.50".
const Convention CONVENTIONS[] = {
	{"de", ".", ",", false, NBSP}, {"es", ".", ",", false, NBSP}, {"it", ".", ",", false, NBSP},
	{"pt", ".", ",", false, NBSP}, {"da", ".", ",", false, NBSP}, {"tr", ".", ",", false, NBSP},
	{"fr", NBSP, ",", false, NBSP}, {"ru", NBSP, ",", false, NBSP}, {"sv", NBSP, ",", false, NBSP},
	{"nb", NBSP, ",", false, NBSP}, {"fi", NBSP, ",", false, NBSP}, {"pl", NBSP, ",", false, NBSP},
	{"cs", NBSP, ",", false, NBSP}, {"nl", ".", ",", true, NBSP},
};

const Convention ENGLISH = {"en", ",", ".", true, ""};
// Brazil writes the symbol first, unlike Portugal.
const Convention BRAZIL = {"pt", ".", ",", true, NBSP};

const Convention& conventionOf(const std::string& locale)
{
	if (locale == "pt_BR")
		return BRAZIL;
	// "fr_CA" and "fr-FR" both give "fr". A locale with no separator is used whole.
	const std::string language = locale.substr(0, locale.find_first_of("_-"));
	for (const Convention& c : CONVENTIONS)
		if (language == c.language)
			return c;
	return ENGLISH;
}

} // namespace

std::string PriceFormatter::format(double price, const std::string& currency, const std::string& locale)
{
	const Convention& conv = conventionOf(locale);
	std::string symbol = currency;
	int decimals = 2;
	for (const Currency& c : CURRENCIES)
		if (currency == c.code)
		{
			symbol = c.symbol;
			decimals = c.decimals;
		}
	const char* gap = conv.gap;
	// Only English has an empty gap. Where the symbol is the code, as for CHF or an unlisted code,
	// en_US gives "CHF", a no-break space and then "1.00".
	if (symbol == currency && !*gap)
		gap = NBSP; // an ISO code never runs into the digits

	std::string number;
	if (!std::isfinite(price))
		number = "NaN";
	else
	{
		const bool negative = price < 0;
		const double scale = std::pow(10.0, decimals);
		// 1234.5 USD gives units 123450, whole 1234 and fraction 50.
		const uint64_t units = static_cast<uint64_t>(std::llround(std::fabs(price) * scale));
		const uint64_t whole = units / static_cast<uint64_t>(scale);
		const std::string digits = std::to_string(whole);
		for (size_t i = 0; i < digits.size(); ++i)
		{
			// For "1234" the separator goes before index 1, because (4-1)%3 is 0, giving "1,234".
			if (i > 0 && (digits.size() - i) % 3 == 0)
				number += conv.group;
			number += digits[i];
		}
		if (decimals > 0)
		{
			std::string fraction = std::to_string(units % static_cast<uint64_t>(scale));
			// 0.05 gives units 5 and fraction "5", which pads to "05".
			fraction.insert(0, static_cast<size_t>(decimals) - fraction.size(), '0');
			number += conv.decimal + fraction;
		}
		// A negative value that rounds to zero, such as -0.004 USD, shows "0.00" with no sign.
		if (negative && units > 0)
			number.insert(0, "-");
	}
	return conv.symbolFirst ? symbol + gap + number : number + gap + symbol;
}

} // pf
