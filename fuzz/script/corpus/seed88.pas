Out(1);
exit;
Out(2);