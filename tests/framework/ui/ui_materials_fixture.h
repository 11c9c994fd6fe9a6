#pragma once
// The UI materials tests' base: the UI fixture with an empty material cache and a root canvas.
#include "tests/framework/ui/ui_fixture.h"

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "framework/ui/ui_material_helper.h"

namespace UITest {

class UIMaterialsBase : public UITestBase {
protected:
    void SetUp() override {
        UITestBase::SetUp();
        UIMaterialHelper::ClearCache();
        canvas = Engine::SceneObject::Create("Canvas");
        canvas->AddComponent<Engine::RectTransform>();
        canvas->AddComponent<Engine::Canvas>();
    }
    void TearDown() override {
        UIMaterialHelper::ClearCache();
        UITestBase::TearDown();
    }
    Engine::SceneObject* canvas = nullptr;
};

}  // namespace UITest
