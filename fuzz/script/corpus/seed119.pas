// UpdateIsError('Не создан сценарий обновления!');
var LocalFileName: string;

if LoadFile('/usr/moravel/primary.ini', LocalFileName) then
  UpdateIsOK
else
  UpdateIsError('');
