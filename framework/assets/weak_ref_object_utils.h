#pragma once
// Instances of assets referred to by bundle and name.
#include "framework/assets/asset_manager.h"
#include "framework/base/weak_ref_object.h"

namespace GameFramework::Base {

class UWeakRefObjectUtils {
public:
    static bool HasValidRef(const UWeakRefObject& refObject) { return !refObject.refGuid.empty(); }
    // Through the asset manager; templates come out as active instances, other types as the asset.
    template <typename T>
    static typename AssetSystem::AssetVisitor<T>::InstanceType CreateInstance(const UWeakRefObject& refObject) {
        return AssetSystem::AssetManager::GetInstance()
            .GetObjectVisitor<T>(refObject.refAssetName, refObject.refAssetbundleName)
            ->CreateAssetInstance(true);
    }
};

}  // namespace GameFramework::Base
