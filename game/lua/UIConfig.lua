-- Which context scripts the UI manager runs at start-up, and which contexts make up each UI
-- framework. The loading context is never part of a framework.
UIConfig = {
    Contexts = {"LoadingContext", "LoginContext", "MainContext", "ShopContext", "BuildingContext", "FarmContext"},
    Frameworks = {
        Login = {"Login"},
        Main = {"Main", "Shop"},
        Town = {"Building"},
        Farm = {"Farm"},
    },
}
return UIConfig
