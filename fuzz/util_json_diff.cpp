// The JSON difference the scripts ask for (GetJSONDiff): two documents from
// the fuzzer's bytes, split at the first zero byte, sorted and compared as
// the game core does it. A document compared with itself has no difference;
// every name of the difference is one of the two documents'; and a sorted
// object still takes new members.
#include <util/diffcJSON.h>
#include <cjson/cJSON.h>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{

struct Tree
{
	cJSON* root;
	explicit Tree(const std::string& text) : root(cJSON_ParseWithLength(text.data(), text.size())) {}
	~Tree() { cJSON_Delete(root); }
	Tree(const Tree&) = delete;
	Tree& operator=(const Tree&) = delete;
};

bool hasMember(const cJSON* object, const char* name)
{
	if (!cJSON_IsObject(object))
		return false;
	for (const cJSON* child = object->child; child; child = child->next)
		if (child->string && std::strcmp(child->string, name) == 0)
			return true;
	return false;
}

void checkSorted(const cJSON* item)
{
	for (const cJSON* child = item->child; child; child = child->next)
	{
		if (cJSON_IsObject(item) && child->next && child->string && child->next->string &&
			std::strcmp(child->string, child->next->string) > 0)
			std::abort();
		if (cJSON_IsObject(child) || cJSON_IsArray(child))
			checkSorted(child);
	}
}

// The difference as GetJSONDiff prints it; the difference refers to parts of
// the new tree and goes first.
std::string printedDiff(cJSON* oldRoot, cJSON* newRoot)
{
	cJSON* diff = util::diffcJSON(oldRoot, newRoot);
	if (!cJSON_IsObject(diff))
		std::abort();
	for (const cJSON* member = diff->child; member; member = member->next)
		if (!member->string || (!hasMember(oldRoot, member->string) && !hasMember(newRoot, member->string)))
			std::abort();
	char* printed = cJSON_PrintUnformatted(diff);
	const std::string text = printed ? printed : "{}";
	cJSON_free(printed);
	cJSON_Delete(diff);
	return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	if (size > (1 << 16))
		return 0;
	const std::string bytes(reinterpret_cast<const char*>(data), size);
	const size_t cut = bytes.find('\0');
	const std::string oldText = bytes.substr(0, cut);
	const std::string newText = cut == std::string::npos ? oldText : bytes.substr(cut + 1);

	Tree oldTree(oldText);
	Tree newTree(newText);
	Tree sameTree(oldText);
	util::sortcJSON(oldTree.root);
	util::sortcJSON(newTree.root);
	util::sortcJSON(sameTree.root);
	if (oldTree.root)
		checkSorted(oldTree.root);

	printedDiff(oldTree.root, newTree.root);
	printedDiff(newTree.root, oldTree.root);
	if (printedDiff(oldTree.root, sameTree.root) != "{}")
		std::abort();

	// Sorting keeps the list's last member where cJSON appends.
	if (cJSON_IsObject(oldTree.root))
	{
		cJSON* added = cJSON_CreateNull();
		if (!cJSON_AddItemToObject(oldTree.root, "\x7f-added", added))
			std::abort();
		const cJSON* last = oldTree.root->child;
		while (last && last->next)
			last = last->next;
		if (last != added)
			std::abort();
	}
	return 0;
}
