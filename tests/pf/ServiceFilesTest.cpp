// The services' own files in the app-data root, read while they cannot be:
// what a service does not see it must not write over.

#include "TempAppData.h"
#include "lang/RecordingListener.h"
#include "support/AsNobody.h"
#include "support/DescriptorLimit.h"
#include "support/FileText.h"

#include <pf/AppSettings.h>
#include <pf/LocalNotifications.h>
#include <pf/linux/LocalGameCenterService_linux.h>
#include <pf/store/SandboxStore.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/stat.h>

namespace
{

struct ServiceFile
{
	const char* name;
	std::string bytes;
	/** Starts the service, which reads the file; gives back a change to it, to be tried later. */
	std::function<std::function<void()>()> start;
};

const ServiceFile FILES[] = {
	{"appsettings.json", R"({"notifications": true})",
		[] {
			lang::Ptr<pf::AppSettings> settings = new pf::AppSettings;
			settings->getBoolean("notifications");
			return std::function<void()>([settings] { settings->setBoolean("notificationsSound", true); });
		}},
	{"localnotifications.json", R"([{"eventName": "kept", "fireDate": 4102444800000, "alertBody": ""}])",
		[] {
			lang::Ptr<pf::LocalNotifications> notifications = new pf::LocalNotifications;
			return std::function<void()>([notifications] { notifications->addNotificationAfter("fresh", 60, ""); });
		}},
	{"gamecenter.json", R"({"scores": {"best": {"G:me": 10}}, "achievements": {}})",
		[] {
			lang::Ptr<pf::LocalGameCenterService> service = new pf::LocalGameCenterService("G:me", "Me");
			service->setDefinitions({{"best", "Best"}}, {});
			return std::function<void()>([service] {
				service->authenticate([](const pf::GameCenterService::Error*) {});
				service->reportScore("best", 20, [](const pf::GameCenterService::Error*) {});
				service->dispatch();
			});
		}},
	{"sandbox_store.json", R"({"products": [{"id": "coins", "title": "Coins", "price": 0.99}]})",
		[] {
			lang::Ptr<pf::SandboxStore> store = new pf::SandboxStore;
			return std::function<void()>([store] { store->addPayment("coins"); });
		}},
};

enum class Fault
{
	FILE_WITHOUT_ACCESS,
	FOLDER_WITHOUT_ACCESS,
	NO_DESCRIPTOR_FOR_THE_FILE,
	NO_DESCRIPTOR_LEFT,
};

// Runs start with the fault made for real; false when the system would not make it.
bool startUnder(Fault fault, const pftest::TempAppData& appData, const std::string& name,
	const std::function<void()>& start)
{
	switch (fault)
	{
	case Fault::FILE_WITHOUT_ACCESS:
	case Fault::FOLDER_WITHOUT_ACCESS:
	{
		// With a folder open to all, the old way would have moved the file.
		const bool file = fault == Fault::FILE_WITHOUT_ACCESS;
		chmod(appData.dir().c_str(), file ? 0777 : 0700);
		chmod(appData.path(name).c_str(), file ? 0 : 0600);
		testsupport::AsNobody nobody;
		if (!nobody.switched())
			return false;
		start();
		return true;
	}
	case Fault::NO_DESCRIPTOR_FOR_THE_FILE:
	case Fault::NO_DESCRIPTOR_LEFT:
	{
		// One spare opens the folder, and the file finds none.
		testsupport::DescriptorLimit limit(fault == Fault::NO_DESCRIPTOR_FOR_THE_FILE ? 1 : 0);
		if (!limit.limited())
			return false;
		start();
		return true;
	}
	}
	return false;
}

size_t logged(RecordingListener& log, const std::string& part)
{
	size_t found = 0;
	for (const lang::log::Event& e : log.events())
		found += e.priority == lang::log::ERROR && e.message.find(part) != std::string::npos;
	return found;
}

// A file the service cannot read (no access, no descriptor left) may be
// whole: it is neither set aside as damaged nor taken for a missing one,
// it stays where it is, and no change of the service is written over it
// while the program runs; the log says why.
TEST(ServiceFilesTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
	const std::pair<Fault, const char*> faults[] = {
		{Fault::FILE_WITHOUT_ACCESS, "mode 000, read as nobody"},
		{Fault::FOLDER_WITHOUT_ACCESS, "the data root closed to nobody"},
		{Fault::NO_DESCRIPTOR_FOR_THE_FILE, "no descriptor for the file"},
		{Fault::NO_DESCRIPTOR_LEFT, "no descriptor at all"},
	};
	for (const auto& [fault, what] : faults)
		for (const ServiceFile& file : FILES)
		{
			SCOPED_TRACE(std::string(what) + ": " + file.name);
			pftest::TempAppData appData;
			appData.write(file.name, file.bytes);
			RecordingListener log;
			std::function<void()> change;
			if (!startUnder(fault, appData, file.name, [&] { change = file.start(); }))
				GTEST_SKIP() << what << " cannot be made here";
			change();
			EXPECT_EQ(file.bytes, testsupport::readFile(appData.path(file.name)));
			EXPECT_FALSE(appData.exists(std::string(file.name) + ".bad"));
			EXPECT_EQ(1u, logged(log, std::string(file.name) + " did not load (it cannot be read: "));
			EXPECT_EQ(1u, logged(log, std::string(file.name) + " cannot be read, so it is not saved over"));
		}
}

} // namespace
