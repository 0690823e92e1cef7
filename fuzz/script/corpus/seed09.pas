var S: String;
  { comment

