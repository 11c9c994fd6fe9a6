#pragma once
// The widgets, layout, masks and mesh effects as scripts see them (CS.Engine.UI.*): toggles and
// toggle groups, sliders, scrollbars, input fields, drop-downs with their events
// (slider.onValueChanged:AddListener(function(v) ... end)), layout groups, layout elements, fitters,
// masks, shadows and outlines.
namespace Engine::Lua {

// Registers the classes once per process (the UI event classes first); later calls do nothing.
void BindUIWidgets();

}  // namespace Engine::Lua
