/*
 * Connects the scripts to the store. Each purchase, listing or restore request records the name of
 * a script function and passes this object to the commerce service as its listener. The listener
 * callbacks later call that function with the outcome. Item data is read by index from the
 * service's current item list, and one field can be written back to it. Purchase tables are loaded
 * from persistent files into script globals. setCommerce must run before any iap method, since
 * each of them dereferences the stored service.
 */
#include "GameLua.h"
#include <lang/Math.h>
#include <pf/CommerceItem.h>

void GameLua::setCommerce(lang::Ptr<pf::Commerce> commerce)
{
	m_commerce = commerce;
}

void GameLua::iapBuyItem(const std::string& productId, const std::string& callbackName)
{
	// Only one callback name is kept, so a later request replaces it and an outcome of an earlier
	// request goes to the newer function.
	m_paymentCallback = callbackName;
	m_commerce->buyItemId(productId, this);
}

void GameLua::iapInitItemPurchase(const std::string& callbackName)
{
	m_paymentCallback = callbackName;
	m_commerce->listAvailableItems(this);
}

float GameLua::iapGetItemCount()
{
	return static_cast<float>(m_commerce->getItems().size());
}

lua::LuaTable GameLua::iapGetItemAt(float index)
{
	lua::LuaTable table(getState());
	const std::vector<lang::Ptr<pf::CommerceItem>>& items = m_commerce->getItems();
	const int i = lang::Math::toInt32(index);
	// An index outside the item list returns an empty table instead of failing.
	if (i >= 0 && i < static_cast<int>(items.size()))
	{
		const pf::CommerceItem& item = *items[i];
		table.setString("id", item.m_id);
		table.setString("name", item.m_title);
		table.setString("description", item.m_description);
		table.setNumber("type", static_cast<float>(item.m_type));
		table.setNumber("quantity", static_cast<float>(item.m_quantity));
		table.setString("price", item.m_price);
	}
	return table;
}

void GameLua::iapSetItemDescription(float index, const std::string& description)
{
	const std::vector<lang::Ptr<pf::CommerceItem>>& items = m_commerce->getItems();
	const int i = lang::Math::toInt32(index);
	if (i >= 0 && i < static_cast<int>(items.size()))
		items[i]->m_description = description;
}

void GameLua::iapRestoreItems(const std::string& callbackName)
{
	m_paymentCallback = callbackName;
	m_commerce->restoreItems(this);
}

bool GameLua::iapIsAllowed()
{
	return m_commerce->isEnabled();
}

void GameLua::paymentFinished(const std::string& itemId, pf::CommerceListener::PaymentStatus status,
	pf::Commerce::CommerceError error)
{
	// With no callback recorded, outcomes are dropped.
	if (m_paymentCallback.empty())
		return;
	// The callback may name another one for the next outcome.
	const std::string callback = m_paymentCallback;
	call(callback.c_str(), itemId, static_cast<float>(status), static_cast<float>(error));
}

void GameLua::initFinished(pf::CommerceListener::PaymentProviderStatus status)
{
	// Other provider states are ignored, so the script hears only of availability.
	if (status == pf::CommerceListener::PROVIDER_AVAILABLE)
		call("inAppPurchasingBecameAvailable");
}

void GameLua::getPurchaseHistoryFinished(const std::string&)
{
}

void GameLua::loadPurchases()
{
	// The same condition as the saves at shutdown.
	if (!isString("deviceModel"))
		return;
	const std::string model = getString("deviceModel");
	// On desktop models the script's existing purchase globals are left untouched.
	if (model == "osx" || model == "windows")
		return;
	setTable("g_gamePurchasesTable", loadPersistentFile("gamepurchases.lua"));
	setTable("g_zorbitPurchasesTable", loadPersistentFile("zorbitpurchases.lua"));
	setTable("g_episodePurchasesTable", loadPersistentFile("episodepurchases.lua"));
}
