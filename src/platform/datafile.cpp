/*
 * Picks the paths for reading and writing data files from the folders each system's own part
 * reports.
 */
#include "platform/datafile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace vornaxel {

std::vector<std::string> data_file_paths(const char* name) {
    std::vector<std::string> paths{name};
    for (const std::string& folder : data_folders()) {
        std::string path = folder + name;
        // Compared as text: "book.bin" and "/x/book.bin" both stay even when /x is the working
        // directory.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    }
    return paths;
}

std::string written_file_path(const char* name) {
    std::error_code error;
    // An existing file is chosen even where the folder refuses new ones.
    if (!working_directory_is_installed() && (std::filesystem::exists(name, error) || folder_writable("")))
        return name;
    const std::string folder = user_data_folder();
    return folder.empty() ? std::string() : folder + name;
}

bool make_folder_of(const std::string& path) {
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty()) return true;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // create_directories returns false for a folder already there, so the folder itself is
    // checked.
    return std::filesystem::is_directory(folder, error);
}

}  // namespace vornaxel
