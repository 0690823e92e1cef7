var S: String;
Delete('abc', 1, 1);