-- Short global names for the script-facing classes. InitConstantDefine adds one for every bound
-- class that is not named here.
Debug = CS.Engine.Debug
