#pragma once
// A drop-down: a caption (text and image) showing the chosen option, and on a click a list of
// every option built from its template (a hidden child whose item carries a toggle, an item text
// and an item image). Choosing an item sets the value (the option's index), calls onValueChanged
// and closes the list; a click beside the list (on the blocker spread over the canvas) or cancel
// closes it without a change. The open list and the blocker sort on canvases of their own
// (kListSortingOrder and one less, at least above the drop-down's canvas): the list draws and
// takes pointers above everything of lower order, other canvases included.
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/ui/selectable.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_event.h"

namespace Engine {

class Canvas;
class Image;
class RectTransform;
class Text;

struct DropdownOption {
    std::string text;
    std::shared_ptr<Sprite> image;
};

class Dropdown : public Selectable, public IPointerClickHandler, public ISubmitHandler, public ICancelHandler {
    VELMORA_TYPE(Dropdown, Selectable)
public:
    int GetValue() const { return value; }
    // Clamped to the options; the listeners hear of a change.
    void SetValue(int v);
    void SetValueWithoutNotify(int v);
    void AddOptions(const std::vector<std::string>& texts);
    void AddOptions(const std::vector<DropdownOption>& more);
    void ClearOptions();
    // The caption shows the chosen option again (after the options changed).
    void RefreshShownValue();
    void Show();
    void Hide();
    bool IsExpanded() const { return m_list.Get() != nullptr; }
    static constexpr int kListSortingOrder = 30000;
    // The open list's object (its canvas sorts above the others), or null.
    SceneObject* List() const { return m_list.Get(); }
    // The open list's items, in option order (empty while closed).
    std::vector<SceneObject*> Items() const;

    Ref<RectTransform> templateRect;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    Ref<Text> itemText;
    Ref<Image> itemImage;
    std::vector<DropdownOption> options;
    int value = 0;
    UIEvent<int> onValueChanged{"Dropdown.onValueChanged"};

    void OnPointerClick(PointerEventData& eventData) override;
    void OnSubmit(BaseEventData& eventData) override;
    void OnCancel(BaseEventData& eventData) override;
    void Start() override;
    void OnDisable() override;

private:
    void Set(int v, bool notify);
    void OnSelectItem(int index);
    static void SortAbove(SceneObject& object, const Canvas& root, int order);
    Ref<SceneObject> m_list, m_blocker;
    std::vector<Ref<SceneObject>> m_items;
};

}  // namespace Engine
