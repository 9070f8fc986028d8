<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>TDmTrackCpl</name>
    <message>
        <source>Конфигурационный файл не найден!</source>
        <translation>Configuration file not found!</translation>
    </message>
    <message>
        <source>Обнаружено подключенное устройство в режиме обновления прошивки.<byte value="xd"/>
Программа будет закрыта.</source>
        <translation>A connected device is in firmware update mode.<byte value="xd"/>
The program will close.</translation>
    </message>
    <message>
        <source>Отключен</source>
        <translation>Disconnected</translation>
    </message>
    <message>
        <source> (Требуется обновление прошивки)</source>
        <translation> (firmware update required)</translation>
    </message>
    <message>
        <source>Ошибка чтения параметров [</source>
        <translation>Error reading the parameters [</translation>
    </message>
    <message>
        <source>устройство ответило неверными данными (заголовок, длина или CRC)</source>
        <translation>the device answered with wrong data (header, length or CRC)</translation>
    </message>
</context>
<context>
    <name>TProfileName</name>
    <message>
        <source>Имя не может быть пустым.</source>
        <translation>A name cannot be empty.</translation>
    </message>
    <message>
        <source>Имя не может содержать «/» и управляющие символы.</source>
        <translation>A name cannot contain &quot;/&quot; or control characters.</translation>
    </message>
    <message>
        <source>Имя не может содержать невидимые символы и знаки направления текста.</source>
        <translation>A name cannot contain invisible or text-direction characters.</translation>
    </message>
    <message>
        <source>Имя не может состоять из одних пробелов.</source>
        <translation>A name cannot consist of blanks only.</translation>
    </message>
    <message>
        <source>Имя не может быть «.» или «..».</source>
        <translation>A name cannot be &quot;.&quot; or &quot;..&quot;.</translation>
    </message>
    <message>
        <source>Имя слишком длинное.</source>
        <translation>The name is too long.</translation>
    </message>
    <message>
        <source>Уже есть профиль с таким именем: %1</source>
        <translation>A profile with this name already exists: %1</translation>
    </message>
</context>
<context>
    <name>TProfileStore</name>
    <message>
        <source>Вы хотите сохранить профиль</source>
        <translation>Do you want to save the profile</translation>
    </message>
</context>
<context>
    <name>TQuivraApp</name>
    <message>
        <source>Симулятор устройств</source>
        <translation>Device simulator</translation>
    </message>
    <message>
        <source>Проверка единственного экземпляра отключена: второй запуск не передаст управление этому. Причина: %1</source>
        <translation>The single-instance check is off: a second start will not hand over to this one. Reason: %1</translation>
    </message>
    <message>
        <source>Интерфейс программы на шине сеанса не опубликован: %1</source>
        <translation>The program&apos;s interface on the session bus is not published: %1</translation>
    </message>
    <message>
        <source>Интерфейс программы на шине сеанса не опубликован: имя %1 занято другой программой (%2, процесс %3).</source>
        <translation>The program&apos;s interface on the session bus is not published: the name %1 is held by another program (%2, process %3).</translation>
    </message>
    <message>
        <source>Это сеанс Wayland: глобальные клавиши работают только в окнах X11. Назначьте вместо них сочетания клавиш рабочего стола командам «quivra-cc --command set-centre» и другим (их список выводит quivra-cc --help).</source>
        <translation>This is a Wayland session: the global keys work only in X11 windows. Bind desktop shortcuts to &quot;quivra-cc --command set-centre&quot; and the other commands instead (quivra-cc --help lists them).</translation>
    </message>
    <message>
        <source>Рабочий стол не может определить, какая программа просит глобальные клавиши: запустите её из ярлыка меню (org.example.quivra.ControlCenter) или назначьте сочетания клавиш рабочего стола командам «quivra-cc --command …».</source>
        <translation>The desktop cannot tell which program asks for global keys: start the program from its menu entry (org.example.quivra.ControlCenter), or bind desktop shortcuts to the &quot;quivra-cc --command …&quot; commands.</translation>
    </message>
</context>
<context>
    <name>TSimPanel</name>
    <message>
        <source>синий</source>
        <translation>blue</translation>
    </message>
    <message>
        <source>красный</source>
        <translation>red</translation>
    </message>
    <message>
        <source>ИК</source>
        <translation>IR</translation>
    </message>
    <message>
        <source>Перетащите точку: поворот головы (влево-вправо, вверх-вниз)</source>
        <translation>Drag the dot: head turn (left-right, up-down)</translation>
    </message>
    <message>
        <source>Симулятор устройств — Quivra Control Center</source>
        <translation>Device simulator — Quivra Control Center</translation>
    </message>
    <message>
        <source>Устройства</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Гистограмма</source>
        <translation>Histogram</translation>
    </message>
    <message>
        <source>Значение гистограммы трекера</source>
        <translation>Tracker histogram value</translation>
    </message>
    <message>
        <source>Трекер подключён</source>
        <translation>Tracker plugged in</translation>
    </message>
    <message>
        <source>Индикатор подключён</source>
        <translation>Indicator plugged in</translation>
    </message>
    <message>
        <source>Постороннее HID-устройство</source>
        <translation>Unrelated HID device</translation>
    </message>
    <message>
        <source>Устройство в загрузчике</source>
        <translation>Device in bootloader</translation>
    </message>
    <message>
        <source>Голова</source>
        <translation>Head</translation>
    </message>
    <message>
        <source>Двойной щелчок возвращает голову в центр</source>
        <translation>A double click centres the head</translation>
    </message>
    <message>
        <source>Положение головы</source>
        <translation>Head position</translation>
    </message>
    <message>
        <source>Геймпад</source>
        <translation>Gamepad</translation>
    </message>
    <message>
        <source>Геймпад подключён</source>
        <translation>Gamepad plugged in</translation>
    </message>
    <message>
        <source>Кнопка геймпада %1</source>
        <translation>Gamepad button %1</translation>
    </message>
    <message>
        <source>Сбои</source>
        <translation>Faults</translation>
    </message>
    <message>
        <source>Сколько ответов испортить; «всегда» — каждый ответ</source>
        <translation>How many replies to spoil; “always”: every reply</translation>
    </message>
    <message>
        <source>Нет ответа (чтение)</source>
        <translation>No reply (read)</translation>
    </message>
    <message>
        <source>Нет ответа (запись)</source>
        <translation>No reply (write)</translation>
    </message>
    <message>
        <source>Неверный заголовок</source>
        <translation>Wrong header</translation>
    </message>
    <message>
        <source>Неверная CRC</source>
        <translation>Wrong CRC</translation>
    </message>
    <message>
        <source>Блок длиной 0</source>
        <translation>Chunk of length 0</translation>
    </message>
    <message>
        <source>Сбой продолжения</source>
        <translation>Follow-up fails</translation>
    </message>
    <message>
        <source>Центровка: плохой статус</source>
        <translation>Centring: bad status</translation>
    </message>
    <message>
        <source>Центровка: плохое эхо</source>
        <translation>Centring: bad echo</translation>
    </message>
    <message>
        <source>всегда</source>
        <translation>always</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>none</translation>
    </message>
    <message>
        <source>Ответ частями по (байт)</source>
        <translation>Reply in chunks of (bytes)</translation>
    </message>
    <message>
        <source>Длина отчёта 0</source>
        <translation>Report length 0</translation>
    </message>
    <message>
        <source>Сбросить сбои</source>
        <translation>Clear faults</translation>
    </message>
    <message>
        <source>Трекер: включён</source>
        <translation>Tracker: on</translation>
    </message>
    <message>
        <source>Трекер: выключен</source>
        <translation>Tracker: off</translation>
    </message>
    <message>
        <source>Трекер: отключён</source>
        <translation>Tracker: unplugged</translation>
    </message>
    <message>
        <source>Джойстик: X = %1, Y = %2</source>
        <translation>Joystick: X = %1, Y = %2</translation>
    </message>
</context>
<context>
    <name>TfmNewBtnDlg</name>
    <message>
        <source>Нажмите нужную комбинацию клавиш</source>
        <translation>Press the key combination you want</translation>
    </message>
    <message>
        <source>Ок</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TfmnoxAbout</name>
    <message>
        <source>СЕРВИС</source>
        <translation>SERVICE</translation>
    </message>
    <message>
        <source>Сайт Korvalis</source>
        <translation>Korvalis website</translation>
    </message>
    <message>
        <source>Программное обеспечение</source>
        <translation>Software</translation>
    </message>
    <message>
        <source>Настройки по умолчанию</source>
        <translation>Default settings</translation>
    </message>
    <message>
        <source>Трекер обновление микропрограммы</source>
        <translation>Tracker firmware update</translation>
    </message>
    <message>
        <source>Индикатор обновление микропрограммы</source>
        <translation>Indicator firmware update</translation>
    </message>
    <message>
        <source>Журнал</source>
        <translation>Log</translation>
    </message>
    <message>
        <source>Версия</source>
        <translation>Version</translation>
    </message>
    <message>
        <source>Программа настройки трекера и индикатора Quivra.
© 2026 Команда Quivra. Все права защищены.</source>
        <translation>The setup program of the Quivra tracker and indicator.
© 2026 The Quivra team. All rights reserved.</translation>
    </message>
    <message>
        <source>Устройство будет переведено в режим обновления микропрограммы.<byte value="xd"/>
Панель управления будет закрыта.<byte value="xd"/>
Продолжить?</source>
        <translation>The device will be switched to firmware update mode.<byte value="xd"/>
The control centre will close.<byte value="xd"/>
Continue?</translation>
    </message>
    <message>
        <source>Внимание</source>
        <translation>Attention</translation>
    </message>
</context>
<context>
    <name>TfmnoxCreateFile</name>
    <message>
        <source>Имя</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Ок</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Имя профиля</source>
        <translation>Profile name</translation>
    </message>
</context>
<context>
    <name>TfmnoxQuivraCplButtons</name>
    <message>
        <source>Тип ввода</source>
        <translation>Input type</translation>
    </message>
    <message>
        <source>Кнопка</source>
        <translation>Key</translation>
    </message>
    <message>
        <source>Центровка</source>
        <translation>Set centre</translation>
    </message>
    <message>
        <source>Сброс центра</source>
        <translation>Reset centre</translation>
    </message>
    <message>
        <source>Вкл.</source>
        <translation>On</translation>
    </message>
    <message>
        <source>Выкл. с возвр. в центр</source>
        <translation>Off, back to centre</translation>
    </message>
    <message>
        <source>Выкл. с тек. значением</source>
        <translation>Off, keep value</translation>
    </message>
    <message>
        <source>Вкл. / Выкл.</source>
        <translation>On / Off</translation>
    </message>
    <message>
        <source>Назначить</source>
        <translation>Assign</translation>
    </message>
    <message>
        <source>Сброс</source>
        <translation>Clear</translation>
    </message>
</context>
<context>
    <name>TfmnoxQuivraCplMain</name>
    <message>
        <source>Трекер:</source>
        <translation>Tracker:</translation>
    </message>
    <message>
        <source>Индикатор:</source>
        <translation>Indicator:</translation>
    </message>
    <message>
        <source>Трекер включен</source>
        <translation>Tracker on</translation>
    </message>
    <message>
        <source>Сайт производителя</source>
        <translation>Maker&apos;s website</translation>
    </message>
    <message>
        <source>Кнопки</source>
        <translation>Buttons</translation>
    </message>
    <message>
        <source>Индикатор</source>
        <translation>Indicator</translation>
    </message>
    <message>
        <source>Параметры трекера</source>
        <translation>Tracker parameters</translation>
    </message>
    <message>
        <source>Сервис</source>
        <translation>Service</translation>
    </message>
    <message>
        <source>Профили</source>
        <translation>Profiles</translation>
    </message>
    <message>
        <source>Автозапуск программы</source>
        <translation>Start with the session</translation>
    </message>
    <message>
        <source>Ок</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Системный трей (область уведомлений) недоступен, поэтому окно программы остаётся на экране.
Кнопка «Ок» сворачивает окно, а закрытие окна завершает программу.</source>
        <translation>The system tray (notification area) is not available, so the program&apos;s window stays on screen.
“OK” minimises the window, and closing the window ends the program.</translation>
    </message>
    <message>
        <source>Системный трей (область уведомлений) пропал, поэтому окно программы снова на экране.
Пока трей не вернётся, кнопка «Ок» сворачивает окно, а закрытие окна завершает программу.</source>
        <translation>The system tray (notification area) went away, so the program&apos;s window is on screen again.
Until a tray returns, “OK” minimises the window, and closing the window ends the program.</translation>
    </message>
    <message>
        <source>Меню</source>
        <translation>Menu</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Включить / Выключить</source>
        <translation>Enable / Disable</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Включает и выключает действия, назначенные клавишам и кнопкам</source>
        <translation>Switches the actions bound to keys and buttons on and off</translation>
    </message>
    <message>
        <source>Трекер: не подключен</source>
        <translation>Tracker: not connected</translation>
    </message>
    <message>
        <source>Трекер: подключен, включен</source>
        <translation>Tracker: connected, on</translation>
    </message>
    <message>
        <source>Трекер: подключен, выключен</source>
        <translation>Tracker: connected, off</translation>
    </message>
    <message>
        <source>Клавиши и кнопки: включены</source>
        <translation>Keys and buttons: on</translation>
    </message>
    <message>
        <source>Клавиши и кнопки: выключены</source>
        <translation>Keys and buttons: off</translation>
    </message>
    <message>
        <source>Профиль: %1</source>
        <translation>Profile: %1</translation>
    </message>
</context>
<context>
    <name>TfmnoxQuivraCplOpenGL</name>
    <message>
        <source>Ориентация трекера</source>
        <translation>Tracker orientation</translation>
    </message>
</context>
<context>
    <name>TfmnoxQuivraCplProfiles</name>
    <message>
        <source>Вкл/Выкл</source>
        <translation>On/Off</translation>
    </message>
    <message>
        <source>Имя профиля</source>
        <translation>Profile name</translation>
    </message>
    <message>
        <source>Приложение</source>
        <translation>Application</translation>
    </message>
    <message>
        <source>Автовключение</source>
        <translation>Auto-activation</translation>
    </message>
    <message>
        <source>Создать</source>
        <translation>Create</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Импорт</source>
        <translation>Import</translation>
    </message>
    <message>
        <source>Экспорт</source>
        <translation>Export</translation>
    </message>
    <message>
        <source>Переименовать </source>
        <translation>Rename </translation>
    </message>
    <message>
        <source>Задействовать </source>
        <translation>Activate </translation>
    </message>
    <message>
        <source>Удалить профиль</source>
        <translation>Delete profile</translation>
    </message>
    <message>
        <source>Создать профиль на основе текущего</source>
        <translation>Create a profile from the current one</translation>
    </message>
    <message>
        <source>Назначить приложение</source>
        <translation>Assign application</translation>
    </message>
    <message>
        <source>Удалить приложение</source>
        <translation>Remove application</translation>
    </message>
    <message>
        <source>Восстановить стандартные значения</source>
        <translation>Restore default values</translation>
    </message>
    <message>
        <source>Импорт профиля</source>
        <translation>Import profile</translation>
    </message>
    <message>
        <source>Экспорт профиля</source>
        <translation>Export profile</translation>
    </message>
    <message>
        <source>Введите имя профиля</source>
        <translation>Enter the profile name</translation>
    </message>
    <message>
        <source>Вы действительно хотите удалить профиль</source>
        <translation>Do you really want to delete the profile</translation>
    </message>
</context>
<context>
    <name>TfmnoxQuivraCplRavadOrora</name>
    <message>
        <source>Индикатор</source>
        <translation>Indicator</translation>
    </message>
    <message>
        <source>Синий</source>
        <translation>Blue</translation>
    </message>
    <message>
        <source>Красный</source>
        <translation>Red</translation>
    </message>
    <message>
        <source>ИК</source>
        <translation>IR</translation>
    </message>
    <message>
        <source>Тест</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>Трекер</source>
        <translation>Tracker</translation>
    </message>
    <message>
        <source>Ось Х:</source>
        <translation>X axis:</translation>
    </message>
    <message>
        <source>Ось Y:</source>
        <translation>Y axis:</translation>
    </message>
    <message>
        <source>Хисто</source>
        <translation>Histo</translation>
    </message>
</context>
<context>
    <name>TfmnoxQuivraCplSets</name>
    <message>
        <source>коэффициент чувствительности</source>
        <translation>sensitivity factor</translation>
    </message>
    <message>
        <source>МЗ в центре (для оси с центром)</source>
        <translation>dead zone in the centre (for an axis with a centre)</translation>
    </message>
    <message>
        <source>МЗ на краях ( или сверху, если ось без центра)</source>
        <translation>dead zone at the edges (or at the top, for an axis without a centre)</translation>
    </message>
    <message>
        <source>поворот системы координат</source>
        <translation>rotation of the coordinate system</translation>
    </message>
    <message>
        <source>Поворот системы координат</source>
        <translation>Coordinate rotation</translation>
    </message>
    <message>
        <source>динамическая МЗ по X</source>
        <translation>dynamic dead zone in X</translation>
    </message>
    <message>
        <source>динамическая МЗ по Y</source>
        <translation>dynamic dead zone in Y</translation>
    </message>
    <message>
        <source>коэффициент сжатия DBX/DBY к краю (100 - не уменьшается, 50 - пополам)</source>
        <translation>shrinking of DBX/DBY towards the edge (100 - none, 50 - by half)</translation>
    </message>
    <message>
        <source>уровень фильтра</source>
        <translation>filter level</translation>
    </message>
    <message>
        <source>Ось Х: Фильтр</source>
        <translation>X axis: Filter</translation>
    </message>
    <message>
        <source>Ось Y: Фильтр</source>
        <translation>Y axis: Filter</translation>
    </message>
    <message>
        <source>Ось Х: Kd H</source>
        <translation>X axis: Kd H</translation>
    </message>
    <message>
        <source>Ось Y: Kd H</source>
        <translation>Y axis: Kd H</translation>
    </message>
    <message>
        <source>Ось Х: KD L</source>
        <translation>X axis: KD L</translation>
    </message>
    <message>
        <source>Ось Y: KD L</source>
        <translation>Y axis: KD L</translation>
    </message>
    <message>
        <source>Ось Х: DZ L</source>
        <translation>X axis: DZ L</translation>
    </message>
    <message>
        <source>Ось Y: DZ L</source>
        <translation>Y axis: DZ L</translation>
    </message>
    <message>
        <source>Ось Х: DZ H</source>
        <translation>X axis: DZ H</translation>
    </message>
    <message>
        <source>Ось Y: DZ H</source>
        <translation>Y axis: DZ H</translation>
    </message>
    <message>
        <source>Разрядность оси</source>
        <translation>axis resolution in bits</translation>
    </message>
    <message>
        <source>Ось Х: Prcs</source>
        <translation>X axis: Prcs</translation>
    </message>
    <message>
        <source>Ось Y: Prcs</source>
        <translation>Y axis: Prcs</translation>
    </message>
    <message>
        <source>Джойстик</source>
        <translation>Joystick</translation>
    </message>
    <message>
        <source>Хатка</source>
        <translation>Hat</translation>
    </message>
    <message>
        <source>Режим</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>Динамическая МЗ выключена</source>
        <translation>Dynamic DZ off</translation>
    </message>
    <message>
        <source>Динамическая МЗ включена.</source>
        <translation>Dynamic DZ on.</translation>
    </message>
    <message>
        <source>Мертвая зона</source>
        <translation>Dead zone</translation>
    </message>
    <message>
        <source>Динамическая мертвая зона</source>
        <translation>Dynamic dead zone</translation>
    </message>
    <message>
        <source>Считать параметры</source>
        <translation>Read parameters</translation>
    </message>
    <message>
        <source>Записать параметры</source>
        <translation>Write parameters</translation>
    </message>
    <message>
        <source>Общие параметры</source>
        <translation>General parameters</translation>
    </message>
    <message>
        <source>Настройки осей</source>
        <translation>Axis settings</translation>
    </message>
    <message>
        <source>Фильтр</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Ось Х:</source>
        <translation>X axis:</translation>
    </message>
    <message>
        <source>Ось Y:</source>
        <translation>Y axis:</translation>
    </message>
    <message>
        <source>Чтение параметров…</source>
        <translation>Reading the parameters…</translation>
    </message>
    <message>
        <source>Параметры считаны.</source>
        <translation>Parameters read.</translation>
    </message>
    <message>
        <source>Параметры записаны.</source>
        <translation>Parameters written.</translation>
    </message>
    <message>
        <source>Чтение прервано: трекер отключен.</source>
        <translation>Reading interrupted: the tracker was disconnected.</translation>
    </message>
    <message>
        <source>Параметры не считаны. Показаны последние считанные.</source>
        <translation>Parameters not read. The last ones read are shown.</translation>
    </message>
    <message>
        <source>Параметры не считаны.</source>
        <translation>Parameters not read.</translation>
    </message>
    <message>
        <source>Запись параметров…</source>
        <translation>Writing the parameters…</translation>
    </message>
    <message>
        <source>Параметры не записаны.</source>
        <translation>Parameters not written.</translation>
    </message>
    <message>
        <source>Параметры не записаны: последнее чтение параметров не удалось. Запись станет возможна после успешного чтения (&quot;%1&quot;).</source>
        <translation>Parameters not written: the last parameter read failed. Writing becomes possible after a successful read (&quot;%1&quot;).</translation>
    </message>
    <message>
        <source>Параметры не записаны: поля не содержат параметров, считанных с подключенного трекера. Сначала считайте их (&quot;%1&quot;).</source>
        <translation>Parameters not written: the fields do not hold parameters read from the tracker connected now. Read them first (&quot;%1&quot;).</translation>
    </message>
</context>
<context>
    <name>TfmnoxSaveQuery2b</name>
    <message>
        <source>Да</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>Нет</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>Подтверждение</source>
        <translation>Confirmation</translation>
    </message>
</context>
<context>
    <name>TfmnoxSplash</name>
    <message>
        <source>Загрузка %1%</source>
        <translation>Loading %1%</translation>
    </message>
</context>
<context>
    <name>quivractl</name>
    <message>
        <source>set: нужно ИМЯ=ЗНАЧЕНИЕ (например, YNQ_CMN_rotate=50)</source>
        <translation>set needs NAME=VALUE (e.g. YNQ_CMN_rotate=50)</translation>
    </message>
    <message>
        <source>set: %1 — не ИМЯ=ЗНАЧЕНИЕ</source>
        <translation>set: %1 is not NAME=VALUE</translation>
    </message>
    <message>
        <source>set: нет параметра %1</source>
        <translation>set: no parameter named %1</translation>
    </message>
    <message>
        <source>set: %1 — нужно целое число, а не &quot;%2&quot;</source>
        <translation>set: %1 wants an integer, not &quot;%2&quot;</translation>
    </message>
    <message>
        <source>%1 (попробуйте --simulate)</source>
        <translation>%1 (try --simulate)</translation>
    </message>
    <message>
        <source>состояние симулятора не загружено: %1</source>
        <translation>simulated state not loaded: %1</translation>
    </message>
    <message>
        <source>состояние симулятора не сохранено: %1</source>
        <translation>simulated state not saved: %1</translation>
    </message>
    <message>
        <source> — запущен quivra-cc: используйте `quivra-cc --command ...` или закройте его</source>
        <translation> — quivra-cc is running; use `quivra-cc --command ...` or close it</translation>
    </message>
    <message>
        <source>трекер не ответил</source>
        <translation>the tracker did not answer</translation>
    </message>
    <message>
        <source>команда не отправлена</source>
        <translation>the command could not be sent</translation>
    </message>
    <message>
        <source>трекер</source>
        <translation>tracker</translation>
    </message>
    <message>
        <source>индикатор</source>
        <translation>indicator</translation>
    </message>
    <message>
        <source>%1, недоступен</source>
        <translation>%1, unusable</translation>
    </message>
    <message>
        <source>%1  %2:%3  Ver:%4  отчёт %5  &quot;%6&quot;%7</source>
        <translation>%1  %2:%3  Ver:%4  feature %5  &quot;%6&quot;%7</translation>
    </message>
    <message>
        <source>HID-устройства не найдены</source>
        <translation>no HID device found</translation>
    </message>
    <message>
        <source>авто</source>
        <translation>auto</translation>
    </message>
    <message>
        <source>вручную</source>
        <translation>manual</translation>
    </message>
    <message>
        <source>записи параметров</source>
        <translation>writing the parameters</translation>
    </message>
    <message>
        <source>блок параметров не удалось прочитать заново; ничего не записано</source>
        <translation>the parameter block could not be read afresh; nothing written</translation>
    </message>
    <message>
        <source>запись параметров не удалась</source>
        <translation>the parameter write failed</translation>
    </message>
    <message>
        <source>параметры записаны, но трекер не вернулся после перезапуска; обратное чтение не выполнено</source>
        <translation>the parameters were written, but the tracker did not come back after its restart; nothing read back</translation>
    </message>
    <message>
        <source>команда светодиодам не отправлена</source>
        <translation>the LED command could not be sent</translation>
    </message>
    <message>
        <source>установка центра не удалась: </source>
        <translation>set centre failed: </translation>
    </message>
    <message>
        <source>очистки параметров</source>
        <translation>clearing the parameters</translation>
    </message>
    <message>
        <source>перезапуска трекера</source>
        <translation>restarting the tracker</translation>
    </message>
    <message>
        <source>перезапуска индикатора</source>
        <translation>restarting the indicator</translation>
    </message>
    <message>
        <source>команды загрузчика трекера</source>
        <translation>the tracker&apos;s bootloader command</translation>
    </message>
    <message>
        <source>команды загрузчика индикатора</source>
        <translation>the indicator&apos;s bootloader command</translation>
    </message>
    <message>
        <source>%1: файл конфигурации не найден</source>
        <translation>%1: configuration file not found</translation>
    </message>
    <message>
        <source>запущен quivra-cc --simulate: команда действует на собственные симулированные устройства quivractl, а не на устройства программы</source>
        <translation>quivra-cc --simulate is running: this command acts on quivractl&apos;s own simulated devices, not on the program&apos;s</translation>
    </message>
    <message>
        <source>%1: лишний аргумент %2</source>
        <translation>%1 takes no argument %2</translation>
    </message>
    <message>
        <source>profiles: нужно list</source>
        <translation>profiles wants list</translation>
    </message>
    <message>
        <source>params: допустим только --raw</source>
        <translation>params takes only --raw</translation>
    </message>
    <message>
        <source>off: допустим только --keep</source>
        <translation>off takes only --keep</translation>
    </message>
    <message>
        <source>led: нужно blue|red|ir on|off или off</source>
        <translation>led wants blue|red|ir on|off, or off</translation>
    </message>
    <message>
        <source>histogram: допустим --count N (1..100000)</source>
        <translation>histogram takes --count N (1..100000)</translation>
    </message>
    <message>
        <source>restart: нужно tracker или indicator</source>
        <translation>restart wants tracker or indicator</translation>
    </message>
    <message>
        <source>boot переводит устройство в загрузчик; подтвердите: --yes</source>
        <translation>boot sends the device to its bootloader; confirm with --yes</translation>
    </message>
    <message>
        <source>boot: нужно tracker или indicator и --yes</source>
        <translation>boot wants tracker or indicator, and --yes</translation>
    </message>
    <message>
        <source>неизвестная команда %1 (файл конфигурации задаётся так: --config %1)</source>
        <translation>unknown command %1 (a configuration file is given with --config %1)</translation>
    </message>
    <message>
        <source>неизвестная команда %1 (справка: quivractl help)</source>
        <translation>unknown command %1 (try: quivractl help)</translation>
    </message>
    <message>
        <source>параметру %1 нужно значение</source>
        <translation>option %1 needs a value</translation>
    </message>
    <message>
        <source>--config: нужно имя файла</source>
        <translation>--config wants a file name</translation>
    </message>
    <message>
        <source>--config %1: это не обычный файл</source>
        <translation>--config %1: not a regular file</translation>
    </message>
    <message>
        <source>--sim-report-length: нужно число от 10 до 256, а не %1</source>
        <translation>--sim-report-length wants a number from 10 to 256, not %1</translation>
    </message>
    <message>
        <source>неизвестный параметр %1</source>
        <translation>unknown option %1</translation>
    </message>
    <message>
        <source>не задана команда (справка: quivractl help)</source>
        <translation>no command given (try: quivractl help)</translation>
    </message>
    <message>
        <source>использование: quivractl [параметры] КОМАНДА [АРГУМЕНТЫ]
параметры:
  --simulate               симулированные устройства вместо устройств системы
  --sim-state ФАЙЛ         хранить память симулированных устройств в ФАЙЛЕ
  --sim-report-length N    длина feature-отчёта симулированных устройств (10..256)
  --config ФАЙЛ            файл конфигурации (по умолчанию свой, см. README)
  --json                   данные в JSON
  --verbose, DEBUG         диагностический журнал в stderr
  --version                вывести версию и выйти
команды:
  list                     все HID-устройства, трекер и индикатор отмечены
  status                   обе строки состояния и включён ли трекер (1: нет трекера)
  params [--raw]           прочитать блок параметров (поля или байты 0-123 в hex)
  set ИМЯ=ЗНАЧЕНИЕ...      записать параметры (как страница параметров)
  on | off [--keep]        включить трекер; выключить с возвратом в центр
                           (--keep: сохранить значение)
  center | reset-center    установить или сбросить центр трекера
  led blue|red|ir on|off   один светодиод индикатора; led off: все погасить
  histogram [--count N]    значение(я) гистограммы трекера
  clear-params             очистить параметры трекера
  restart tracker|indicator
  boot tracker|indicator --yes   перевести устройство в загрузчик
  profiles list            профили: текущий (*), имя, приложение, автовключение
  udev-rule                правило udev, дающее доступ к устройствам конфигурации
код выхода: 0 успех, 1 устройство не найдено или обмен не удался, 2 ошибка вызова
</source>
        <translation>usage: quivractl [options] COMMAND [ARGS]
options:
  --simulate               use simulated devices instead of the system&apos;s
  --sim-state FILE         keep the simulated devices&apos; memory in FILE between runs
  --sim-report-length N    feature-report length of the simulated devices (10..256)
  --config FILE            configuration file (default: the program&apos;s own, see README)
  --json                   data as JSON
  --verbose, DEBUG         diagnostic log lines to stderr
  --version                print the version and exit
commands:
  list                     every HID device, with the tracker and the indicator marked
  status                   both status lines and the tracker-on state (1: no tracker)
  params [--raw]           read the parameter block (fields, or bytes 0-123 in hex)
  set NAME=VALUE...        write parameters (as the parameters page does)
  on | off [--keep]        tracker on; off with return to centre (--keep: keep value)
  center | reset-center    set or reset the tracker&apos;s centre
  led blue|red|ir on|off   one LED of the indicator; led off: all dark
  histogram [--count N]    histogram value(s) of the tracker
  clear-params             clear the tracker&apos;s parameters
  restart tracker|indicator
  boot tracker|indicator --yes   send the device to its bootloader
  profiles list            the profiles: current (*), name, application, auto-activation
  udev-rule                the udev rule giving you access to the configured devices
exit status: 0 success, 1 device missing or exchange failed, 2 usage error
</translation>
    </message>
    <message>
        <source>трекер не найден</source>
        <translation>tracker not found</translation>
    </message>
    <message>
        <source>индикатор не найден</source>
        <translation>indicator not found</translation>
    </message>
    <message>
        <source>трекер не найден: для %1 нужны оба устройства</source>
        <translation>tracker not found: %1 needs both devices attached</translation>
    </message>
    <message>
        <source>индикатор не найден: для %1 нужны оба устройства</source>
        <translation>indicator not found: %1 needs both devices attached</translation>
    </message>
    <message>
        <source>чтения параметров</source>
        <translation>reading the parameters</translation>
    </message>
    <message>
        <source>трекер не ответил на запрос гистограммы</source>
        <translation>the tracker did not answer the histogram request</translation>
    </message>
    <message>
        <source>Трекер: </source>
        <translation>Tracker: </translation>
    </message>
    <message>
        <source>Индикатор: </source>
        <translation>Indicator: </translation>
    </message>
    <message>
        <source>Трекер включен: </source>
        <translation>Tracker on: </translation>
    </message>
    <message>
        <source>неизвестно (устройство не опрашивается)</source>
        <translation>unknown (the device is not asked)</translation>
    </message>
    <message>
        <source>да</source>
        <translation>yes</translation>
    </message>
    <message>
        <source>нет</source>
        <translation>no</translation>
    </message>
    <message>
        <source>quivra-cc не ответил по сессионной шине: %1</source>
        <translation>quivra-cc did not answer on the session bus: %1</translation>
    </message>
    <message>
        <source>quivra-cc прислал блок параметров из %1 байт, а не из %2</source>
        <translation>quivra-cc sent a parameter block of %1 bytes, not %2</translation>
    </message>
</context>
</TS>
