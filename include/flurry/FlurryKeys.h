#ifndef FLURRY_FLURRYKEYS_H
#define FLURRY_FLURRYKEYS_H

namespace flurry
{

/**
 * The analytics account's key of each edition, as the build settings
 * QUARRY_ANALYTICS_KEY_LITE and QUARRY_ANALYTICS_KEY_FULL give them
 * (source/flurry/CMakeLists.txt).
 */
struct FlurryKeys
{
	/** The lite (free) edition's key. */
	static const char* const IPAD_LITE;
	/** The full edition's key. */
	static const char* const IPAD;

	/** IPAD_LITE for the lite edition, else IPAD. */
	static const char* forEdition(bool lite) { return lite ? IPAD_LITE : IPAD; }
};

} // flurry

#endif
