-- Signing the player in through the publisher's SDK. On the desktop its other side is the SDK
-- emulator, which the runner's --sdk file sets up (docs/sdk-emulator.md).
local SDK = CS.Game.SDK.SDKManager.Instance
local Log = CS.Engine.Debug.Log

local Account = {}

-- onDone(userId), or onDone(nil) when the SDK did not start or refused the sign-in.
function Account.SignIn(onDone)
    SDK:Init(function(ok)
        if not ok then
            Log("Sample game: the SDK did not start")
            onDone(nil)
            return
        end
        SDK:Login(function(success, userId)
            if not success then
                Log("Sample game: sign-in refused")
                onDone(nil)
                return
            end
            Log("Sample game: signed in as player " .. userId)
            SDK:EventReport("sign_in", userId)
            onDone(userId)
        end)
    end)
end

return Account
