// menu_start_outlet SAMPLE-DATA OUT COUNT
//
// Writes into OUT (which must not exist yet) a copy of the sample outlet's data (SAMPLE-DATA)
// whose menu holds COUNT generated products, for menu_start_bench: the products are spread over
// the outlet's categories and sub-categories, every menu window is open all day and lists them
// all, and each product shows one of a few dish pictures the back-office serves, at an address
// of its own (the picture's file and the product in its query), as a real outlet's pictures are
// many different addresses. Exits non-zero with a message on any error.

#include "dish_picture.h"
#include "generated_menu.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

constexpr int pictureFiles = 40;

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

void writeOutlet(const fs::path &sample, const fs::path &out, int count)
{
    if (fs::exists(out))
        throw std::runtime_error(out.string() + " exists already");
    fs::create_directories(out.parent_path());
    fs::copy(sample, out, fs::copy_options::recursive);

    const Json categories = Json::parse(readFile(out / "categories.json"));
    std::vector<std::pair<Json, std::vector<Json>>> places; // category id, sub-category ids
    for (const Json &category : categories) {
        std::vector<Json> subs;
        for (const Json &sub : category.value("sub_categories", Json::array()))
            subs.push_back(sub.at("id"));
        places.emplace_back(category.at("id"), subs);
    }
    if (places.empty())
        throw std::runtime_error("the sample outlet has no categories");

    std::mt19937 random(20240501);
    fs::create_directories(out / "pictures");
    for (int p = 0; p < pictureFiles; ++p)
        benchpictures::writeDishPicture(
            out / "pictures" / ("dish-" + std::to_string(p) + ".jpg"), random);

    Json products = Json::array();
    Json allIds = Json::array();
    for (int i = 0; i < count; ++i) {
        Json item = generatedmenu::menuItem(random, i);
        const auto &[category, subs] = places[std::size_t(i) % places.size()];
        item["category_id"] = category;
        item["item_category_id"] = category;
        item["item_sub_category_id"] = subs.empty()
            ? Json(nullptr)
            : subs[std::size_t(i / int(places.size())) % subs.size()];
        // "sample-picture:" addresses are served by the back-office on loopback; nothing may be
        // fetched from elsewhere.
        const std::string picture = "sample-picture:dish-" + std::to_string(i % pictureFiles)
            + ".jpg?item=" + std::to_string(100000 + i);
        item["thumb"] = picture;
        item["preview"] = picture;
        item["cover"] = "";
        allIds.push_back(100000 + i);
        products.push_back(std::move(item));
    }
    writeFile(out / "products.json", products.dump());

    Json menus = Json::parse(readFile(out / "outlet_menus.json"));
    for (Json &menu : menus) {
        menu["start_time"] = "00:00:00";
        menu["end_time"] = "23:59:59";
        menu["item_ids"] = allIds;
    }
    writeFile(out / "outlet_menus.json", menus.dump(2));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: menu_start_outlet SAMPLE-DATA OUT COUNT\n");
        return 2;
    }
    const int count = std::atoi(argv[3]);
    if (count < 1 || count > 1000000) {
        std::fprintf(stderr, "menu_start_outlet: COUNT is a number of products (1-1000000)\n");
        return 2;
    }
    // QImage's JPEG writer is a plug-in: it needs an application object, no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        writeOutlet(argv[1], argv[2], count);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "menu_start_outlet: %s\n", error.what());
        return 1;
    }
    return 0;
}
