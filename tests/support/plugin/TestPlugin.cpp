// The test plug-in. It knows itself by its file's base name and reads its
// knobs from that section of the settings file the host names (GetValue 0):
//   Tools=<id>:<caption>,...   the tools it offers, in that order
//   Refusals=<n>               how many times CanClose refuses
//   Decline=1                  ProjectLibInit gives no table
//   WrongIid=1                 the table carries another identifier
//   Calls=<file>               where each call is recorded, one line each,
//                              prefixed by the base name
#include "ProjectLib.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern "C" int ProjectLibHeaderIsC(const TProjectLib* lib);

namespace {

// The table first, so that the table's address is the plug-in's.
struct TPlugin
{
    TProjectLib Table;
    std::string Name;
    std::string Calls;
    int Refusals = 0;
    std::vector<std::pair<int, std::string>> Tools;
};

TPlugin* g_stranger = nullptr;

// 1x1 and 2x2 red pictures as PPM files.
const char kSmallImage[] = "P3\n1 1\n255\n255 0 0\n";
const char kLargeImage[] = "P3\n2 2\n255\n255 0 0 255 0 0 255 0 0 255 0 0\n";

std::string ownName()
{
    Dl_info info {};
    if (dladdr(reinterpret_cast<void*>(&ownName), &info) == 0 || info.dli_fname == nullptr)
        return {};
    std::string name = info.dli_fname;
    name = name.substr(name.find_last_of('/') + 1);
    return name.substr(0, name.rfind(".so"));
}

std::map<std::string, std::string> readSection(const char* file, const std::string& section)
{
    std::map<std::string, std::string> values;
    std::ifstream in(file);
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inside = line == "[" + section + "]";
        } else if (inside) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos)
                values[line.substr(0, eq)] = line.substr(eq + 1);
        }
    }
    return values;
}

void record(const TPlugin* plugin, const std::string& text)
{
    if (plugin->Calls.empty())
        return;
    std::ofstream out(plugin->Calls, std::ios::app);
    out << plugin->Name << ' ' << text << '\n';
}

TPlugin* self(TProjectLib* lib)
{
    return reinterpret_cast<TPlugin*>(lib);
}

extern "C" void notify(TProjectLib* lib, int32_t code, void* data)
{
    record(self(lib), "notify " + std::to_string(code) + (data == nullptr ? "" : " data"));
}

extern "C" int32_t canClose(TProjectLib* lib)
{
    TPlugin* plugin = self(lib);
    const int answer = plugin->Refusals > 0 ? 1 : 0;
    if (plugin->Refusals > 0)
        --plugin->Refusals;
    record(plugin, "canclose " + std::to_string(answer));
    return answer;
}

extern "C" void getVisualDescriptions(TProjectLib* lib, void* list, TProjectLibAddTool add)
{
    for (const auto& [id, caption] : self(lib)->Tools)
        add(list, id, caption.c_str(), kLargeImage, int32_t(sizeof kLargeImage - 1), kSmallImage,
            int32_t(sizeof kSmallImage - 1));
}

extern "C" int32_t execute(TProjectLib* lib, int32_t id)
{
    record(self(lib), "execute " + std::to_string(id));
    return 0;
}

extern "C" void release(TProjectLib* lib)
{
    record(self(lib), "release");
    delete self(lib);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void ProjectLibInit(TProjectLibHost* host, void* application,
                                                                      TProjectLib** lib)
{
    *lib = nullptr;
    void* settings = nullptr;
    if (host->GetValue(host, 0, &settings) != 0)
        return;
    const std::map<std::string, std::string> knobs = readSection(static_cast<const char*>(settings), ownName());
    const auto knob = [&](const std::string& key) {
        const auto found = knobs.find(key);
        return found == knobs.end() ? std::string() : found->second;
    };

    auto* plugin = new TPlugin {{PROJECTLIB_IID, notify, canClose, getVisualDescriptions, execute, release},
                                ownName(), knob("Calls"), std::atoi(knob("Refusals").c_str()), {}};
    std::stringstream tools(knob("Tools"));
    std::string tool;
    while (std::getline(tools, tool, ',')) {
        const std::size_t colon = tool.find(':');
        if (colon != std::string::npos)
            plugin->Tools.emplace_back(std::atoi(tool.substr(0, colon).c_str()), tool.substr(colon + 1));
    }

    void* sentinel = &plugin->Refusals;
    void* value = sentinel;
    const int32_t other = host->GetValue(host, 1, &value);
    record(plugin, "getvalue1 " + std::to_string(other) + (value == sentinel ? " unchanged" : " changed"));
    value = nullptr;
    const int32_t two = host->GetValue(host, 2, &value);
    record(plugin, "getvalue2 " + std::to_string(two) + " " + std::to_string(*static_cast<const int32_t*>(value)));
    record(plugin, std::string("init ") + (ProjectLibHeaderIsC(&plugin->Table) ? "c" : "?")
                       + (application != nullptr ? " app" : " noapp"));

    if (knob("Decline") == "1") {
        delete plugin;
        return;
    }
    if (knob("WrongIid") == "1") {
        // The host never calls a table it does not know, Release included:
        // kept reachable so that a leak checker does not count it.
        g_stranger = plugin;
        plugin->Table.Iid = "{00000000-0000-0000-0000-000000000000}";
    }
    *lib = &plugin->Table;
}
