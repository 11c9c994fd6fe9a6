/*
 * Keeps a chosen index into a list of options and shows that option in a caption, with a pop-up
 * list to change it. Show clones the template under the root canvas, puts a full-canvas blocker
 * beneath it and makes one toggle per option. A toggle's change leads to OnSelectItem, which
 * closes the list and then sets the value. Hide destroys the clone and the blocker, so each
 * opening is built afresh from the current options.
 */
#include "engine/ui/dropdown.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/raycaster.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"

namespace Engine {

// Setting "value" here runs SetValue: it is clamped to the options present at that moment and
// notifies listeners, so options have to be filled in first.
VELMORA_DEFINE_TYPE(Dropdown, "Engine.UI.Dropdown") {
    type.Field("template", &Dropdown::templateRect)
        .Field("captionText", &Dropdown::captionText)
        .Field("captionImage", &Dropdown::captionImage)
        .Field("itemText", &Dropdown::itemText)
        .Field("itemImage", &Dropdown::itemImage)
        .Property("value", ValueKind::Int, [](const Dropdown& d) { return int64_t{d.value}; },
                  [](Dropdown& d, const Value& v) { d.SetValue(static_cast<int>(v.AsInteger())); });
}

namespace {

// "a/b" from `root` down to `t` ("" for root itself); false when `t` is not below it.
bool PathBelow(const Transform* root, const Transform* t, std::string& path) {
    std::vector<std::string> names;
    // Names are gathered from `t` upwards and joined in reverse, giving "Viewport/Item" for an
    // Item inside a Viewport. Reaching the top without meeting `root` fails and leaves `path`
    // untouched.
    for (; t && t != root; t = t->Parent()) names.push_back(t->GetSceneObject()->GetName());
    if (t != root) return false;
    path.clear();
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + *it;
    return true;
}

Transform* FindBelow(Transform* root, const std::string& path) { return path.empty() ? root : root->Find(path); }

}  // namespace

void Dropdown::SetValue(int v) { Set(v, true); }
void Dropdown::SetValueWithoutNotify(int v) { Set(v, false); }

void Dropdown::Set(int v, bool notify) {
    // With three options, 7 becomes 2 and -1 becomes 0; with none the value is 0.
    v = options.empty() ? 0 : std::clamp(v, 0, static_cast<int>(options.size()) - 1);
    if (v == value) {
        // The index is the same but the option behind it may have changed, so the caption is
        // refreshed without notifying.
        RefreshShownValue();
        return;
    }
    value = v;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(value);
}

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (const std::string& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<DropdownOption>& more) {
    options.insert(options.end(), more.begin(), more.end());
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    // Set directly, so onValueChanged is not invoked.
    value = 0;
    RefreshShownValue();
}

void Dropdown::RefreshShownValue() {
    const DropdownOption* shown = value >= 0 && value < static_cast<int>(options.size()) ? &options[static_cast<size_t>(value)] : nullptr;
    if (Text* caption = captionText.Get()) caption->SetText(shown ? shown->text : "");
    if (Image* image = captionImage.Get()) {
        image->SetSprite(shown ? shown->image : nullptr);
        // The image is switched off when there is no sprite to show.
        image->SetEnabled(shown && shown->image);
    }
}

void Dropdown::Start() {
    if (RectTransform* t = templateRect.Get()) t->GetSceneObject()->SetActive(false);
    RefreshShownValue();
}

void Dropdown::OnDisable() {
    Hide();
    Selectable::OnDisable();
}

std::vector<SceneObject*> Dropdown::Items() const {
    std::vector<SceneObject*> out;
    for (const auto& item : m_items)
        if (SceneObject* o = item.Get()) out.push_back(o);
    return out;
}

void Dropdown::SortAbove(SceneObject& object, const Canvas& root, int order) {
    auto* c = object.GetComponent<Canvas>();
    if (!c) c = object.AddComponent<Canvas>();
    c->overrideSorting = true;
    // `order` is a lower bound: 100 over a root at 5 stays 100, over a root at 200 it becomes 201.
    c->sortingOrder = std::max(order, root.sortingOrder + 1);
    // An object sorting on its own canvas gets its own raycaster for pointer hits, following the
    // root's setting for reversed graphics.
    if (!object.GetComponent<GraphicRaycaster>()) {
        auto* caster = object.AddComponent<GraphicRaycaster>();
        if (const auto* rootCaster = root.GetSceneObject()->GetComponent<GraphicRaycaster>())
            caster->ignoreReversedGraphics = rootCaster->ignoreReversedGraphics;
    }
}

void Dropdown::Show() {
    if (IsExpanded() || !IsActiveAndEnabled() || !IsInteractable()) return;
    RectTransform* tmpl = templateRect.Get();
    Canvas* canvas = GetSceneObject()->GetComponentInParent<Canvas>();
    if (!tmpl || !canvas) {
        Debug::LogError("Dropdown \"" + GetSceneObject()->GetName() + "\": the drop-down needs a template and a canvas");
        return;
    }
    // The template's item: the first toggle below it; texts and images by their path from it.
    tmpl->GetSceneObject()->SetActive(true);
    Toggle* itemToggle = tmpl->GetSceneObject()->GetComponentInChildren<Toggle>(true);
    // Paths are taken from the template because its references point to the template's own
    // objects; the same paths then find the matching objects in the clones.
    std::string itemPath, textPath, imagePath;
    const bool hasItem = itemToggle && PathBelow(tmpl->GetTransform(), itemToggle->GetTransform(), itemPath);
    const bool hasText = hasItem && itemText.Get() && PathBelow(itemToggle->GetTransform(), itemText.Get()->GetTransform(), textPath);
    const bool hasImage = hasItem && itemImage.Get() && PathBelow(itemToggle->GetTransform(), itemImage.Get()->GetTransform(), imagePath);
    if (!hasItem) {
        tmpl->GetSceneObject()->SetActive(false);
        Debug::LogError("Dropdown \"" + GetSceneObject()->GetName() + "\": the template has no item with a toggle");
        return;
    }
    Transform* root = canvas->RootCanvas()->GetTransform();
    // The blocker covers the canvas under the list: a click on it closes the list.
    SceneObject* blocker = SceneObject::Create("Blocker", root);
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->anchorMin = {0, 0};
    brt->anchorMax = {1, 1};
    brt->sizeDelta = {0, 0};
    brt->SetAnchoredPosition({0, 0});
    // Fully transparent, so it hides nothing, yet it gives the button a graphic over the whole
    // canvas.
    blocker->AddComponent<Image>()->SetColor({0, 0, 0, 0});
    auto* close = blocker->AddComponent<Button>();
    close->transition = SelectableTransition::None;
    // The listeners hold a Ref and check it on use, as the dropdown may be gone by the time they
    // run.
    Ref<Dropdown> self(this);
    close->onClick.AddListener([self] {
        if (Dropdown* d = self.Get()) d->Hide();
    });
    m_blocker = blocker;

    SceneObject* list = SceneObject::Instantiate(*tmpl->GetSceneObject(), tmpl->GetTransform()->Parent());
    tmpl->GetSceneObject()->SetActive(false);
    list->SetName("Dropdown List");
    list->GetTransform()->SetParent(root, true);  // over everything else of the canvas
    // Where the template is, in the root's space: fixed anchors at the root's middle, the
    // template's own size (stretched anchors would take the root's).
    if (auto* lrt = list->GetComponent<RectTransform>(); lrt && root->GetSceneObject()->GetComponent<RectTransform>()) {
        const Rect rootRect = root->GetSceneObject()->GetComponent<RectTransform>()->GetRect();
        tmpl->FollowParent();  // hidden, it is not placed by drawing: the drop-down may have moved since
        // The anchored position is the pivot's offset from the root's centre: a pivot at (520,
        // 260) in a root centred on (400, 300) gives (120, -40).
        const Vector3 pivot = root->InverseTransformPoint(tmpl->GetTransform()->Position());
        const Vector2 size = tmpl->GetRect().Size();
        lrt->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        lrt->SetSizeDelta(size);
        lrt->SetAnchoredPosition({pivot.x - rootRect.Center().x, pivot.y - rootRect.Center().y});
    }
    list->SetActive(true);
    m_list = list;
    // The list and the blocker under it sort on canvases of their own: drawn and hit above the
    // rest of this canvas and above the canvases of a lower order.
    SortAbove(*list, *canvas->RootCanvas(), kListSortingOrder);
    // Asked for one order below the list, so that clicks on the list reach its items first.
    SortAbove(*blocker, *canvas->RootCanvas(), kListSortingOrder - 1);
    Transform* item = FindBelow(list->GetTransform(), itemPath);
    Transform* itemParent = item->Parent();
    // The clone's own item stays hidden as the pattern for the rows and is not added to m_items.
    item->GetSceneObject()->SetActive(false);
    m_items.clear();
    for (size_t i = 0; i < options.size(); ++i) {
        SceneObject* o = SceneObject::Instantiate(*item->GetSceneObject(), itemParent);
        o->SetName("Item " + std::to_string(i) + ": " + options[i].text);
        o->SetActive(true);
        if (hasText)
            if (Transform* t = FindBelow(o->GetTransform(), textPath))
                if (auto* label = t->GetSceneObject()->GetComponent<Text>()) label->SetText(options[i].text);
        if (hasImage)
            if (Transform* t = FindBelow(o->GetTransform(), imagePath))
                if (auto* image = t->GetSceneObject()->GetComponent<Image>()) {
                    image->SetSprite(options[i].image);
                    image->SetEnabled(options[i].image != nullptr);
                }
        auto* toggle = o->GetComponent<Toggle>();
        // Taken out of any group before its state is set, so the rows don't affect one another.
        toggle->SetGroup(nullptr);
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value);
        const int index = static_cast<int>(i);
        // Added after the initial state is set, so building the list selects nothing. The bool is
        // ignored: clicking the row already chosen turns it off, but still closes the list and
        // leaves the value as it was.
        toggle->onValueChanged.AddListener([self, index](bool) {
            if (Dropdown* d = self.Get()) d->OnSelectItem(index);
        });
        m_items.emplace_back(o);
    }
}

// Does no harm when nothing is open, which lets OnDisable and OnCancel call it without checking.
void Dropdown::Hide() {
    if (SceneObject* list = m_list.Get()) Object::Destroy(list);
    if (SceneObject* blocker = m_blocker.Get()) Object::Destroy(blocker);
    m_list = nullptr;
    m_blocker = nullptr;
    m_items.clear();
}

void Dropdown::OnSelectItem(int index) {
    if (!IsExpanded()) return;
    // Closed before the value is set, so listeners of onValueChanged run with the list references
    // already cleared.
    Hide();
    SetValue(index);
}

void Dropdown::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button == InputButton::Left) Show();
}

void Dropdown::OnSubmit(BaseEventData&) { Show(); }

void Dropdown::OnCancel(BaseEventData&) { Hide(); }

}  // namespace Engine
