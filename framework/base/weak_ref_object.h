#pragma once
// A reference to an asset by bundle and name; it refers to something when refGuid is set.
#include <string>

namespace GameFramework::Base {

struct UWeakRefObject {
    std::string refGuid;
    std::string refAssetbundleName;
    std::string refAssetName;
};

}  // namespace GameFramework::Base
