// The configuration record: the object read from config.json, completed by the loader.
// Ordered so that keys the program does not know survive a save in their place.
#pragma once

#include <nlohmann/json.hpp>

using Config = nlohmann::ordered_json;
