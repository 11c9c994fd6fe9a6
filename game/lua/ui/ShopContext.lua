-- The shop: a panel in the "Main" framework, opened by the main screen's shop button. Its goods
-- (200 of them) scroll in a recycling list: only the rows in sight plus two spare ones exist,
-- and scrolling refills the rows that come into view. Each row's Buy button is a pointer handler
-- that still lets a drag started on it scroll the list; the Close button closes the shop, which
-- runs a closing step of its own before it reports Closed. In a run without an input script the
-- play-through scrolls the list and closes the shop itself.
local UI = CS.Game.UISystem
local Log = CS.Engine.Debug.Log

local shop = UI.LuaUIContext("Shop")
local context = {}
local view = {}

-- The goods: three kinds (the first two as the configuration's items), then more of each.
local kinds = {{icon = "Sword", name = "Wooden Sword", price = 12.5}, {icon = "Apple", name = "Apple", price = 1.5},
               {icon = "Shield", name = "Oak Shield", price = 30}}
local goods = {}
local function StockGoods()
    if #goods > 0 then return end
    for i = 1, 200 do
        local kind = kinds[(i - 1) % #kinds + 1]
        goods[i] = {icon = kind.icon, name = i <= #kinds and kind.name or string.format("%s No.%d", kind.name, i),
                    price = kind.price + i // 3}
    end
end

function context.Init(self)
    local v = UI.LuaUIView("ShopView")
    v:ConnectLua(view)
    self:RegisterView(v, false)
    v:AddStateUpdateListener(function(v, state)
        if state == UI.UIViewState.STATE_CLOSED then
            Log("UI: ShopView closed")
            if UIPlaythrough then UIPlaythrough.Finish() end
        end
    end)
end

local HERO_COINS = 10  -- what the header shows

-- A row instance is made: its table keeps the parts that filling changes.
local function MakeRow(go, n)
    local tf = go.Transform
    local row = {name = tf:Find("Name"):GetComponent("Engine.UI.Text"), price = tf:Find("Price"):GetComponent("Engine.UI.Text"),
                 icons = {Sword = tf:Find("Sword").SceneObject, Apple = tf:Find("Apple").SceneObject, Shield = tf:Find("Shield").SceneObject},
                 -- the whole row on the shared UI material, so that it can turn grey
                 materials = UI.UIMaterialHelperEx.Get(go)}
    UI.CustomEventSystemHandler.Get(tf:Find("Buy")):SetOnClick(row, function(self)
        local item = goods[self.index + 1]
        Log(string.format("UI: bought %s for %g", item.name, item.price))
    end)
    return row
end

-- A row shows the good number k (1-based).
local function FillRow(row, k)
    local item = goods[k]
    row.name.text = item.name
    row.price.text = string.format("%g", item.price)
    for icon, object in pairs(row.icons) do object:SetActive(icon == item.icon) end
    -- Goods dearer than the hero's purse show in greyscale.
    row.materials:SetGrayMode(item.price > HERO_COINS)
end

function view.Open(self)
    Log("UI: ShopView open")
    local scripted = CS.Engine.Input.ScriptPlaying
    if not scripted then self:DelayCall(self, 1.5, function(v) shop:CloseView("ShopView") end) end
    StockGoods()
    local panel = self:LoadSceneObject("ShopPanel", "ui/shop", self.mViewRootNode)
    -- The main screen behind the shop blurs in (the Dim's UIBlurFade drives its UIBlur).
    local dim = panel and panel.Transform:Find("Dim")
    local blur = dim and dim:GetComponent("Engine.UI.UIBlur")
    if blur then blur.onBlurEnded:AddListener(function() Log("UI: the main screen behind the shop is blurred") end) end
    local window = panel and panel.Transform:Find("Window")
    local listObject = window and window:Find("List")
    if not listObject then return end
    local list = UI.ScrollViewExtension.Create(listObject, listObject:Find("Row"), MakeRow, FillRow)
    list:SetInitCallBack(function(v)
        Log(string.format("UI: shop list of %d goods in %d rows", list.listCount, list.itemCreatCounts))
    end, self)
    local pictured = false
    list:SetOnEndDragFunc(function()
        Log("UI: shop list at rest, good " .. list:GetCurIndex(UI.MoveToPosType.Top) .. " on top")
        if not pictured then
            pictured = true
            CS.Engine.ScreenCapture.CaptureScreenshot("shop.png")
        end
    end)
    list:InitRankInfo(true, #goods)
    window:Find("Close"):GetComponent("Engine.UI.Button").onClick:AddListener(function()
        Log("UI: shop closed by its button")
        shop:CloseView("ShopView")
    end)
    if not scripted then
        self:DelayCall(self, 0.3, function()
            list:SetTopByIndex(100)
            Log("UI: shop list jumped to good " .. list:GetCurIndex(UI.MoveToPosType.Top))
        end)
        self:DelayCall(self, 0.5, function()
            pictured = true
            CS.Engine.ScreenCapture.CaptureScreenshot("shop.png")
        end)
    end
end

function view.Close(self)
    Log("UI: ShopView closing")
    self:DelayCall(self, 0.2, function(v) v:Closed() end)
end

shop:ConnectLua(context)
return shop
