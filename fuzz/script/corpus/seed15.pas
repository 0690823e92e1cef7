var B: Boolean;
B := 1 in [1];