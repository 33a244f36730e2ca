#include "RecordedDialogs.h"

#include <lang/log.h>

namespace pf
{

void RecordedDialogs::showDialog(const std::string& title, const std::string& message, const std::string& button)
{
	lang::log::log("pf", __FILE__, __func__, __LINE__, lang::log::INFO,
		"Dialog \"%s\": \"%s\" [%s]", title.c_str(), message.c_str(), button.c_str());
	dialogs.push_back(Dialog{title, message, button});
}

} // pf
