#include "platform/datafile.h"

#include <algorithm>

namespace vornaxel {

std::vector<std::string> data_file_paths(const char* name) {
    std::vector<std::string> paths{name};
    for (const std::string& folder : data_folders()) {
        std::string path = folder + name;
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    }
    return paths;
}

}  // namespace vornaxel
