var F: Float;
F := 1E999;