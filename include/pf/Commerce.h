#ifndef PF_COMMERCE_H
#define PF_COMMERCE_H

#include <lang/Object.h>
#include <lang/Ptr.h>
#include <pf/CommerceItem.h>
#include <string>
#include <vector>

namespace pf
{

class CommerceListener;
class DialogPresenter;
class StoreBackend;

/**
 * The store front-end: lists the products of a fixed set of identifiers,
 * buys one by identifier, restores earlier purchases, and reports every
 * outcome to the listener of the last buy, restore or listing call (the
 * constructor's listener until then).
 *
 * Outcomes reach the listener from checkForCallback, which the game calls
 * once per frame; one that finds no listener waits for one. A store
 * transaction is finished only after its outcome was delivered, so a
 * purchase is never lost between the store and the game.
 *
 * There is no platform store on Linux: the default store is disabled
 * (every buy is refused as not allowed) unless the build enables the
 * sandbox store, whose products and outcomes come from a file in the
 * app-data root (see SandboxStore). Main thread only.
 */
class Commerce : public lang::Object
{
public:
	class CommerceImpl;

	enum CommerceError
	{
		NO_ERROR = 0,
		CLIENT_INVALID = 1,
		PAYMENT_CANCELLED = 2,
		PAYMENT_INVALID = 3,
		PAYMENT_NOT_ALLOWED = 4,
		NO_ITEMS = 5,
		UNKNOWN_ERROR = 6,
	};

	/** Over the default store, with the first count identifiers of ids. */
	Commerce(unsigned int count, const char** ids, CommerceListener* listener);

	/** Over the given store, showing its dialogs through the given presenter. */
	Commerce(unsigned int count, const char** ids, CommerceListener* listener,
		lang::Ptr<StoreBackend> store, lang::Ptr<DialogPresenter> dialogs);

	/** Over the default store, with every product that store offers (none for the disabled store). */
	explicit Commerce(CommerceListener* listener);

	/** Over the given store, with every product it offers. */
	Commerce(CommerceListener* listener, lang::Ptr<StoreBackend> store, lang::Ptr<DialogPresenter> dialogs);

	~Commerce() override;

	/** Whether payments are allowed. */
	bool isEnabled();

	/** Delivers the store's outcomes that arrived since the last call. */
	void checkForCallback();

	/** True when a payment was queued; refusals are reported at once. */
	bool buyItemId(const std::string& id, CommerceListener* listener);

	/** Always true. */
	bool restoreItems(CommerceListener* listener);

	/** Always true. */
	bool listAvailableItems(CommerceListener* listener);

	/** The items of the last listing, in the store's order. */
	const std::vector<lang::Ptr<CommerceItem>>& getItems() const;

private:
	lang::Ptr<CommerceImpl> m_impl;
};

} // pf

#endif
