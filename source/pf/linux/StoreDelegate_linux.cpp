/*
 * Passes store page events to the listener. Closing and failing to connect forget the listener
 * before telling it, so it hears only one end, and a listener set during that call stays.
 */
#include "StoreDelegate_linux.h"

namespace pf
{

void StoreDelegate::presentStoreViewController()
{
	if (m_listener)
		m_listener->storePageShown();
}

void StoreDelegate::productViewControllerDidFinish()
{
	StoreListener* listener = m_listener;
	m_listener = nullptr;
	if (listener)
		listener->storePageClosed();
}

void StoreDelegate::failedToConnectToStore()
{
	StoreListener* listener = m_listener;
	m_listener = nullptr;
	if (listener)
		listener->storeNotReachable();
}

} // pf
