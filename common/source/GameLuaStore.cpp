#include "GameLua.h"

void GameLua::iapBuyItem(const std::string&, const std::string&)
{
}

void GameLua::iapInitItemPurchase(const std::string&)
{
}

float GameLua::iapGetItemCount()
{
	return 0;
}

lua::LuaTable GameLua::iapGetItemAt(float)
{
	return lua::LuaTable(getState());
}

void GameLua::iapSetItemDescription(float, const std::string&)
{
}

void GameLua::iapRestoreItems(const std::string&)
{
}

bool GameLua::iapIsAllowed()
{
	return false;
}
void GameLua::paymentFinished(const std::string&, pf::CommerceListener::PaymentStatus, pf::Commerce::CommerceError)
{
}

void GameLua::initFinished(pf::CommerceListener::PaymentProviderStatus)
{
}

void GameLua::getPurchaseHistoryFinished(const std::string&)
{
}

void GameLua::loadPurchases()
{
}
