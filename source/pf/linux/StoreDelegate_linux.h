#ifndef PF_LINUX_STOREDELEGATE_H
#define PF_LINUX_STOREDELEGATE_H

#include <pf/StoreListener.h>

namespace pf
{

/**
 * Shows a store page over the game. Its listener hears that the page was
 * shown, and then once either that it closed or that the store could not
 * be reached; after that it is forgotten. Linux has no store pages, so
 * showing one draws nothing.
 */
class StoreDelegate
{
public:
	explicit StoreDelegate(StoreListener* listener = nullptr) : m_listener(listener) {}

	StoreListener* listener() const { return m_listener; }
	void setListener(StoreListener* listener) { m_listener = listener; }

	void presentStoreViewController();
	void productViewControllerDidFinish();
	void failedToConnectToStore();

private:
	StoreListener* m_listener;
};

} // pf

#endif
