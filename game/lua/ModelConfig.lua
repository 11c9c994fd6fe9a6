-- The model scripts the model manager runs at start-up.
ModelConfig = {"PlayerModel"}
return ModelConfig
