#ifndef ENCRYPTIONKEYS_H
#define ENCRYPTIONKEYS_H

#include <vector>

/**
 * The two data-file keys, 32 ASCII letters and digits each, set when the
 * program is built (QUARRY_STATIC_KEY, QUARRY_VARIABLE_KEY). The static key
 * decrypts the bundle's data files, the variable key encrypts and decrypts
 * the saved Lua files.
 *
 * Both are put together byte by byte at run time on first use, so neither
 * appears as one string in the sources. That only obfuscates: anyone with
 * the executable can recover them, so they keep casual readers out of the
 * files and protect nothing.
 */
const std::vector<unsigned char>& getStaticKey();
const std::vector<unsigned char>& getVariableKey();

#endif
