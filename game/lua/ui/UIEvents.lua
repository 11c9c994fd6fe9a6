-- Event ids the sample game's screens and models exchange on the UI router.
return {
    PLAYTHROUGH_START = 1001, -- the game asks the login screen to sign in
    LOGGED_IN = 1002,         -- payload: {user = name}
    GOLD_CHANGED = 1003,      -- payload: {gold = amount}
}
