/*
 * Binds the interactive widgets, the layout components, and the masks and mesh effects to Lua.
 * BindUIWidgets is the entry point: it first makes sure the event bindings exist, since the
 * widgets derive from Selectable and hand out event handles, then runs the three local binders in
 * turn, all within a static initialiser that succeeds only once. Properties follow one pattern,
 * reading a field or getter and writing through a setter. Where a layout class is given no setter
 * here, the lambda stores the field and marks the group dirty itself.
 */
#include "engine/ui/ui_widgets_lua.h"

#include <string>
#include <vector>

#include "engine/ui/content_fitters.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/mask.h"
#include "engine/ui/mesh_effects.h"
#include "engine/ui/scrollbar.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_events_lua.h"

namespace Engine::Lua {
namespace {

// Registers the toggle, slider, scrollbar, input field and dropdown classes. Relies on
// BindUIEvents having bound Selectable, the base of all five widgets.
void BindWidgets() {
    // Handle classes for the argument types that BindUIEvents does not cover. A signature may be
    // bound only once, so a further widget whose event carries a bool, for example, reuses the
    // class registered here and needs no new line.
    BindUIEventHandle<bool>("Engine.UI.UIEventBool");
    BindUIEventHandle<float>("Engine.UI.UIEventFloat");
    BindUIEventHandle<int>("Engine.UI.UIEventInt");
    BindUIEventHandle<std::string>("Engine.UI.UIEventString");
    Enum<ToggleTransition>("Engine.UI.ToggleTransition").Value("None", ToggleTransition::None).Value("Fade", ToggleTransition::Fade);
    // SetAllTogglesOff is wrapped in a lambda so that scripts get a form without arguments.
    Class<ToggleGroup>("Engine.UI.ToggleGroup")
        .Base<Behaviour>()
        .Field("allowSwitchOff", &ToggleGroup::allowSwitchOff)
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn)
        .Method("ActiveToggles", &ToggleGroup::ActiveToggles)
        .Method("GetFirstActiveToggle", &ToggleGroup::GetFirstActiveToggle)
        .Method("SetAllTogglesOff", [](ToggleGroup& g) { g.SetAllTogglesOff(); });
    // Assigning isOn goes through SetIsOn, while SetIsOnWithoutNotify is offered as a separate
    // method. The group is assigned through SetGroup, not by writing a field.
    Class<Toggle>("Engine.UI.Toggle")
        .Base<Selectable>()
        .Property("isOn", &Toggle::IsOn, &Toggle::SetIsOn)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify, Names{"value"})
        .Property("group", &Toggle::Group, &Toggle::SetGroup)
        .Field("toggleTransition", &Toggle::toggleTransition)
        .Property("onValueChanged", EventOf(&Toggle::onValueChanged));
    Enum<SliderDirection>("Engine.UI.SliderDirection")
        .Value("LeftToRight", SliderDirection::LeftToRight)
        .Value("RightToLeft", SliderDirection::RightToLeft)
        .Value("BottomToTop", SliderDirection::BottomToTop)
        .Value("TopToBottom", SliderDirection::TopToBottom);
    // The limits, wholeNumbers and direction are public fields for reading, but writing them runs
    // a setter on the slider. value and normalizedValue are two properties with their own getter
    // and setter pairs.
    Class<Slider>("Engine.UI.Slider")
        .Base<Selectable>()
        .Property("value", &Slider::GetValue, &Slider::SetValue)
        .Property("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
        .Property("minValue", [](const Slider& s) { return s.minValue; }, &Slider::SetMinValue)
        .Property("maxValue", [](const Slider& s) { return s.maxValue; }, &Slider::SetMaxValue)
        .Property("wholeNumbers", [](const Slider& s) { return s.wholeNumbers; }, &Slider::SetWholeNumbers)
        .Property("direction", [](const Slider& s) { return s.direction; }, &Slider::SetDirection)
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify, Names{"value"})
        .Property("onValueChanged", EventOf(&Slider::onValueChanged));
    // Has the same four names as SliderDirection but is a distinct C++ type, so it gets its own
    // script enumeration.
    Enum<ScrollbarDirection>("Engine.UI.ScrollbarDirection")
        .Value("LeftToRight", ScrollbarDirection::LeftToRight)
        .Value("RightToLeft", ScrollbarDirection::RightToLeft)
        .Value("BottomToTop", ScrollbarDirection::BottomToTop)
        .Value("TopToBottom", ScrollbarDirection::TopToBottom);
    // The lambdas around SetSize and SetValueWithoutNotify fix a signature of one float for
    // scripts.
    Class<Scrollbar>("Engine.UI.Scrollbar")
        .Base<Selectable>()
        .Property("value", [](const Scrollbar& s) { return s.GetValue(); }, &Scrollbar::SetValue)
        .Property("size", &Scrollbar::GetSize, [](Scrollbar& s, float v) { s.SetSize(v); })
        .Property("numberOfSteps", [](const Scrollbar& s) { return s.numberOfSteps; }, &Scrollbar::SetNumberOfSteps)
        .Property("direction", [](const Scrollbar& s) { return s.direction; }, &Scrollbar::SetDirection)
        .Method("SetValueWithoutNotify", [](Scrollbar& s, float v) { s.SetValueWithoutNotify(v); }, Names{"value"})
        .Property("onValueChanged", EventOf(&Scrollbar::onValueChanged));
    // The dotted name places the enumeration beneath InputField on the script side, although
    // InputContentType is a free-standing type in C++.
    Enum<InputContentType>("Engine.UI.InputField.ContentType")
        .Value("Standard", InputContentType::Standard)
        .Value("Autocorrected", InputContentType::Autocorrected)
        .Value("IntegerNumber", InputContentType::IntegerNumber)
        .Value("DecimalNumber", InputContentType::DecimalNumber)
        .Value("Alphanumeric", InputContentType::Alphanumeric)
        .Value("Name", InputContentType::Name)
        .Value("EmailAddress", InputContentType::EmailAddress)
        .Value("Password", InputContentType::Password)
        .Value("Pin", InputContentType::Pin)
        .Value("Custom", InputContentType::Custom);
    Enum<InputLineType>("Engine.UI.InputField.LineType")
        .Value("SingleLine", InputLineType::SingleLine)
        .Value("MultiLineSubmit", InputLineType::MultiLineSubmit)
        .Value("MultiLineNewline", InputLineType::MultiLineNewline);
    // caretPosition can be assigned, but selectionAnchorPosition has only a getter; a script that
    // wants to move the anchor calls SetSelection with both ends. lineType, readOnly and
    // caretBlinkRate are plain fields, so assigning them runs no setter.
    Class<InputField>("Engine.UI.InputField")
        .Base<Selectable>()
        .Property("text", &InputField::GetText, &InputField::SetText)
        .Method("SetTextWithoutNotify", &InputField::SetTextWithoutNotify, Names{"text"})
        .Property("characterLimit", [](const InputField& f) { return f.characterLimit; }, &InputField::SetCharacterLimit)
        .Property("contentType", [](const InputField& f) { return f.contentType; }, &InputField::SetContentType)
        .Field("lineType", &InputField::lineType)
        .Field("readOnly", &InputField::readOnly)
        .Field("caretBlinkRate", &InputField::caretBlinkRate)
        .Property("isFocused", &InputField::IsFocused)
        .Property("multiLine", &InputField::IsMultiLine)
        .Property("caretPosition", &InputField::CaretPosition, &InputField::SetCaretPosition)
        .Property("selectionAnchorPosition", &InputField::SelectionAnchor)
        .Property("selectedText", &InputField::SelectedText)
        .Method("SetSelection", &InputField::SetSelection, Names{"anchor", "caret"})
        .Method("SelectAll", &InputField::SelectAll)
        .Method("Copy", &InputField::Copy)
        .Method("Cut", &InputField::Cut)
        .Method("Paste", &InputField::Paste)
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField)
        .Property("onValueChanged", EventOf(&InputField::onValueChanged))
        .Property("onEndEdit", EventOf(&InputField::onEndEdit));
    // Options are not exposed as a list. Scripts read them through optionCount and GetOptionText,
    // and change them through AddOptions and ClearOptions.
    Class<Dropdown>("Engine.UI.Dropdown")
        .Base<Selectable>()
        .Property("value", &Dropdown::GetValue, &Dropdown::SetValue)
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify, Names{"value"})
        .Property("optionCount", [](const Dropdown& d) { return static_cast<int>(d.options.size()); })
        .Method("GetOptionText", [](const Dropdown& d, int i) {
            // Indices start at 0, unlike Lua tables. With three options, 0 to 2 are valid, while
            // -1 and 3 throw, the latter with the text "option 3". An empty dropdown rejects any
            // index. Casting the size to int keeps the comparison signed.
            if (i < 0 || i >= static_cast<int>(d.options.size())) throw ArgumentOutOfRangeError("option " + std::to_string(i));
            // The lambda returns by value, so the script receives a copy of the text that stays
            // valid after the options are cleared.
            return d.options[static_cast<size_t>(i)].text;
        }, Names{"index"})
        .Method("AddOptions", [](Dropdown& d, const std::vector<std::string>& texts) { d.AddOptions(texts); }, Names{"options"})
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Property("isExpanded", &Dropdown::IsExpanded)
        .Property("onValueChanged", EventOf(&Dropdown::onValueChanged));
}

// Registers the layout classes from the general to the specific: LayoutGroup, then the shared
// horizontal and vertical base, then the concrete groups, followed by the two fitters.
void BindLayout() {
    // Each value is read from its field and written through its own setter, so a script assignment
    // never bypasses the element's code.
    Class<LayoutElement>("Engine.UI.LayoutElement")
        .Base<Behaviour>()
        .Property("ignoreLayout", [](const LayoutElement& e) { return e.ignoreLayout; }, &LayoutElement::SetIgnoreLayout)
        .Property("minWidth", [](const LayoutElement& e) { return e.minWidth; }, &LayoutElement::SetMinWidth)
        .Property("minHeight", [](const LayoutElement& e) { return e.minHeight; }, &LayoutElement::SetMinHeight)
        .Property("preferredWidth", [](const LayoutElement& e) { return e.preferredWidth; }, &LayoutElement::SetPreferredWidth)
        .Property("preferredHeight", [](const LayoutElement& e) { return e.preferredHeight; }, &LayoutElement::SetPreferredHeight)
        .Property("flexibleWidth", [](const LayoutElement& e) { return e.flexibleWidth; }, &LayoutElement::SetFlexibleWidth)
        .Property("flexibleHeight", [](const LayoutElement& e) { return e.flexibleHeight; }, &LayoutElement::SetFlexibleHeight)
        .Property("layoutPriority", [](const LayoutElement& e) { return e.layoutPriority; }, &LayoutElement::SetLayoutPriority);
    // SetPadding takes four integers in the order left, right, top, bottom and passes them on as a
    // braced list, so their order must match that of the padding type. childAlignment crosses to
    // Lua as the integer behind the TextAnchor value. The min and preferred sizes are queries
    // without setters.
    Class<LayoutGroup>("Engine.UI.LayoutGroup")
        .Base<Behaviour>()
        .Method("SetPadding", [](LayoutGroup& g, int left, int right, int top, int bottom) { g.SetPadding({left, right, top, bottom}); },
                Names{"left", "right", "top", "bottom"})
        .Property("childAlignment", [](const LayoutGroup& g) { return static_cast<int>(g.childAlignment); },
                  [](LayoutGroup& g, int a) { g.SetChildAlignment(static_cast<TextAnchor>(a)); })
        .Property("minWidth", [](const LayoutGroup& g) { return g.MinWidth(); })
        .Property("preferredWidth", [](const LayoutGroup& g) { return g.PreferredWidth(); })
        .Property("minHeight", [](const LayoutGroup& g) { return g.MinHeight(); })
        .Property("preferredHeight", [](const LayoutGroup& g) { return g.PreferredHeight(); })
        .Method("SetDirty", &LayoutGroup::SetDirty);
    // Fields changed from a script mark the group for a rebuild.
    auto flag = [](bool HorizontalOrVerticalLayoutGroup::*field) {
        // Builds a getter and setter pair for one bool member. Both lambdas capture the member
        // pointer by value, because the parameter is gone once flag returns while the registered
        // lambdas live on.
        return std::pair{[field](const HorizontalOrVerticalLayoutGroup& g) { return g.*field; },
                         [field](HorizontalOrVerticalLayoutGroup& g, bool v) {
                             // The field is stored before the group is marked, so the new value is
                             // already in place when SetDirty runs.
                             g.*field = v;
                             g.SetDirty();
                         }};
    };
    // Each call yields the pair for one flag: here getCW returns childControlWidth and setCW
    // stores it and calls SetDirty. The pairs are unpacked into names because Property takes
    // getter and setter as separate arguments.
    auto [getCW, setCW] = flag(&HorizontalOrVerticalLayoutGroup::childControlWidth);
    auto [getCH, setCH] = flag(&HorizontalOrVerticalLayoutGroup::childControlHeight);
    auto [getEW, setEW] = flag(&HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
    auto [getEH, setEH] = flag(&HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
    auto [getRA, setRA] = flag(&HorizontalOrVerticalLayoutGroup::reverseArrangement);
    // Holds everything the horizontal and vertical groups share. spacing has a setter of its own
    // on the class and so needs no pair from flag.
    Class<HorizontalOrVerticalLayoutGroup>("Engine.UI.HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .Property("spacing", [](const HorizontalOrVerticalLayoutGroup& g) { return g.spacing; }, &HorizontalOrVerticalLayoutGroup::SetSpacing)
        .Property("childControlWidth", getCW, setCW)
        .Property("childControlHeight", getCH, setCH)
        .Property("childForceExpandWidth", getEW, setEW)
        .Property("childForceExpandHeight", getEH, setEH)
        .Property("reverseArrangement", getRA, setRA);
    // Adds no members; what scripts use on this group is bound on its base classes.
    Class<HorizontalLayoutGroup>("Engine.UI.HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
    Class<VerticalLayoutGroup>("Engine.UI.VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
    // Derives from LayoutGroup directly, so it has none of the child control and expand flags
    // above. Its spacing is a property of its own, unrelated to the one on the horizontal and
    // vertical base.
    Class<GridLayoutGroup>("Engine.UI.GridLayoutGroup")
        .Base<LayoutGroup>()
        .Property("cellSize", [](const GridLayoutGroup& g) { return g.cellSize; }, &GridLayoutGroup::SetCellSize)
        .Property("spacing", [](const GridLayoutGroup& g) { return g.spacing; }, &GridLayoutGroup::SetSpacing)
        .Property("constraintCount", [](const GridLayoutGroup& g) { return g.constraintCount; },
                  [](GridLayoutGroup& g, int n) {
                      // Written by hand like the flags above: store the count, then mark the
                      // group, otherwise the change alone would not request a new layout.
                      g.constraintCount = n;
                      g.SetDirty();
                  });
    Enum<ContentSizeFitter::FitMode>("Engine.UI.ContentSizeFitter.FitMode")
        .Value("Unconstrained", ContentSizeFitter::FitMode::Unconstrained)
        .Value("MinSize", ContentSizeFitter::FitMode::MinSize)
        .Value("PreferredSize", ContentSizeFitter::FitMode::PreferredSize);
    // Besides the two fit modes, scripts can call the horizontal and vertical passes separately.
    Class<ContentSizeFitter>("Engine.UI.ContentSizeFitter")
        .Base<Behaviour>()
        .Property("horizontalFit", [](const ContentSizeFitter& f) { return f.horizontalFit; }, &ContentSizeFitter::SetHorizontalFit)
        .Property("verticalFit", [](const ContentSizeFitter& f) { return f.verticalFit; }, &ContentSizeFitter::SetVerticalFit)
        .Method("SetLayoutHorizontal", &ContentSizeFitter::SetLayoutHorizontal)
        .Method("SetLayoutVertical", &ContentSizeFitter::SetLayoutVertical);
    Enum<AspectRatioFitter::AspectMode>("Engine.UI.AspectRatioFitter.AspectMode")
        .Value("None", AspectRatioFitter::AspectMode::None)
        .Value("WidthControlsHeight", AspectRatioFitter::AspectMode::WidthControlsHeight)
        .Value("HeightControlsWidth", AspectRatioFitter::AspectMode::HeightControlsWidth)
        .Value("FitInParent", AspectRatioFitter::AspectMode::FitInParent)
        .Value("EnvelopeParent", AspectRatioFitter::AspectMode::EnvelopeParent);
    // Mode and ratio are both written through setters, so changing either one runs the fitter's
    // own code.
    Class<AspectRatioFitter>("Engine.UI.AspectRatioFitter")
        .Base<Behaviour>()
        .Property("aspectMode", [](const AspectRatioFitter& f) { return f.aspectMode; }, &AspectRatioFitter::SetAspectMode)
        .Property("aspectRatio", [](const AspectRatioFitter& f) { return f.aspectRatio; }, &AspectRatioFitter::SetAspectRatio);
}

// Registers the two mask components and the mesh effects, with Shadow ahead of Outline, which
// names it as its base.
void BindMasksAndEffects() {
    // showMaskGraphic is assigned through its setter, whereas popStencil is bound as a bare field
    // and a script write to it runs no further code.
    Class<Mask>("Engine.UI.Mask")
        .Base<Behaviour>()
        .Property("showMaskGraphic", [](const Mask& m) { return m.showMaskGraphic; }, &Mask::SetShowMaskGraphic)
        .Field("popStencil", &Mask::popStencil)
        .Method("MaskEnabled", &Mask::MaskEnabled);
    // Bound with no members of its own, which still lets scripts name the type and use what
    // Behaviour offers.
    Class<RectMask2D>("Engine.UI.RectMask2D").Base<Behaviour>();
    Class<Shadow>("Engine.UI.Shadow")
        .Base<Behaviour>()
        .Property("effectColor", [](const Shadow& s) { return s.effectColor; }, &Shadow::SetEffectColor)
        .Property("effectDistance", [](const Shadow& s) { return s.effectDistance; }, &Shadow::SetEffectDistance)
        .Property("useGraphicAlpha", [](const Shadow& s) { return s.useGraphicAlpha; }, &Shadow::SetUseGraphicAlpha);
    // Colour, distance and the alpha switch come from Shadow; nothing is added here.
    Class<Outline>("Engine.UI.Outline").Base<Shadow>();
}

}  // namespace

// Entry point for this group of bindings. It may be called repeatedly and brings in the event
// bindings by itself, so callers need not call BindUIEvents beforehand.
void BindUIWidgets() {
    static const bool done = [] {
        // Must stay ahead of BindWidgets, which uses Selectable as a base class. BindUIEvents has
        // its own guard, so this does nothing if it has already run.
        BindUIEvents();
        BindWidgets();
        BindLayout();
        BindMasksAndEffects();
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
